// What a failed element access hands back when it has no element to return.
//
// Each element type has one static value kept for the purpose. It is reset
// to a default-constructed value right before every such return, so a caller
// that reads it sees the default and one that writes into it loses the
// write; it never aliases a live element of any container.
#pragma once

template <class T>
T &fail_value() {
	static T value;
	value = T();
	return value;
}
