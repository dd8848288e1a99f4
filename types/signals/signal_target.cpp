#include "types/signals/signal_target.h"

#include "os/memory.h"
#include "types/signals/signals.h"

bool SignalTarget::add_connection(SignalBase *p_signal) {
	for (Connection *c = connections; c; c = c->next) {
		if (c->signal == p_signal) {
			c->count++;
			return true;
		}
	}
	Connection *c = pool_new(Connection);
	if (!c)
		return false; // the pool has reported; the caller refuses the connect
	c->count = 1;
	c->signal = p_signal;
	c->next = connections;
	connections = c;
	return true;
}

void SignalTarget::remove_connection(SignalBase *p_signal) {
	for (Connection **link = &connections; *link; link = &(*link)->next) {
		Connection *c = *link;
		if (c->signal != p_signal)
			continue;
		c->count--;
		if (c->count <= 0) {
			*link = c->next;
			pool_delete(c);
		}
		return;
	}
}

void SignalTarget::clear_connections() {
	while (connections) {
		// Unlinked before the signal is told: the purge that disconnect_target
		// may run finds no record of ours for that signal and touches no other.
		Connection *c = connections;
		connections = c->next;
		c->signal->disconnect_target(this);
		pool_delete(c);
	}
}

int SignalTarget::get_connection_count(const SignalBase *p_signal) const {
	for (const Connection *c = connections; c; c = c->next) {
		if (c->signal == p_signal)
			return c->count;
	}
	return 0;
}

int SignalTarget::get_signal_count() const {
	int n = 0;
	for (const Connection *c = connections; c; c = c->next)
		n++;
	return n;
}

SignalTarget::~SignalTarget() {
	clear_connections();
}
