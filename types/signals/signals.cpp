#include "types/signals/signals.h"

// Counted in 32 unsigned bits so that running past 2^31 connects wraps
// instead of being undefined; no guard beyond that, and no atomics: signals
// are connected on one thread at a time.
static Uint32 connection_id_counter = 0;

int SignalBase::take_connection_id() {
	return int(connection_id_counter++);
}
