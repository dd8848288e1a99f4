// The base of every object whose member functions may be connected to a
// signal. It keeps one back-reference record per signal that holds
// connections to it, so that destroying the object disconnects it from all of
// them and no signal ever calls a dead receiver.
//
// Invariant: at most one record per signal, whose count is the number of that
// signal's connections to this object (live, or marked and not yet purged);
// a record goes when its count reaches 0. clear_connections drops every
// record at once, before an emitting signal has purged what it marked; the
// signal then knows (it nulls the connections' receiver) not to come back.
// New records go to the front: the list runs from the signal most recently
// connected for the first time to the oldest.
#pragma once

#include "types/typedefs.h"

class SignalBase;

class SignalTarget {
public:
	// One back-reference from this receiver to one signal.
	struct Connection {
		int count; // connections `signal` holds to this receiver, >= 1
		SignalBase *signal;
		Connection *next;
	};

private:
	Connection *connections = nullptr; // null when no signal holds a connection

public:
	// Called by Signal::connect once per connection, before its record is
	// made. False when the pool could not give a new back-reference record;
	// nothing has changed then.
	bool add_connection(SignalBase *p_signal);
	// Called once per purged connection (and to take back an add_connection
	// whose connect failed). A signal without a record is ignored.
	void remove_connection(SignalBase *p_signal);
	// Disconnects this object from every signal and keeps it alive: it can be
	// connected again afterwards.
	void clear_connections();

	// The count of the record for p_signal, 0 when there is none.
	int get_connection_count(const SignalBase *p_signal) const;
	// Number of signals holding connections to this object.
	int get_signal_count() const;

	SignalTarget() {}
	// A copy is a new receiver: no signal is connected to it, and an
	// assignment leaves the destination's own connections alone. Sharing the
	// records would free them twice.
	SignalTarget(const SignalTarget &) {}
	SignalTarget &operator=(const SignalTarget &) { return *this; }
	~SignalTarget();
};
