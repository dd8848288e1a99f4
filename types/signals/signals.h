// Typed signals: a signal is a list of receivers that its owner emits. Each
// connection holds its own copy of a method (method.h), plain or bound, and
// gets an id from one counter shared by every signal of every type, so ids
// are unique in the program and a script can disconnect by id alone.
//
// Emission, and what receivers may do while it runs:
//
//   call(v)                 depth 0 -> 1
//     receiver A(v)         may connect: the new connection is appended,
//                           marked fresh and skipped by this emission and by
//                           any nested one;
//                           may disconnect anything: it is only marked
//                           removed, and skipped from then on;
//                           may emit again: the nested call walks the same
//                           list, skipping fresh and removed connections;
//     receiver B(v) ...
//                           depth 1 -> 0: marked connections are purged and
//                           fresh marks cleared, by the outermost call only.
//
// A receiver that raises (a script override's Lua error is a C++ exception)
// ends the emission as a return from it would, marks and purges included.
//
// So no emission ever walks a record that was freed under it. Two things
// would still free records mid-walk and are deferred the same way: clear()
// during an emission only marks (and warns), and a receiver destroyed during
// an emission has its connections marked with a null receiver, so that the
// later purge never reaches back into the dead object. Destroying the signal
// itself during an emission warns, drops every receiver's back-reference at
// once and hands the connection records to the running calls: they stop when
// the current receiver returns, touch nothing of the dead signal, and the
// outermost one frees the records.
//
// Both sides keep links: a connection knows its receiver (a SignalTarget), and
// the receiver keeps a counted back-reference per signal, so destroying
// either side disconnects the other.
//
// A signal may hold very many connections (every processing node of a scene
// on the main loop's signals), so connecting and disconnecting one of them
// must not walk the others: the list is doubly linked with its last record
// at hand, the duplicate test only walks when the receiver already holds a
// connection of this signal, and a signal of more than ID_INDEX_FROM records
// finds a connection by id through a private table. With no emission
// running, a disconnected record is unlinked and freed on its own; only an
// emission's deferred purge walks the whole list.
#pragma once

#include "os/memory.h"
#include "types/signals/method.h"
#include "types/signals/signal_target.h"
#include "types/table.h"

// What a receiver can be disconnected through without knowing the signal's
// type.
class SignalBase {
protected:
	// The next id of the program-wide counter (0, 1, 2, ...); every id is
	// handed out once.
	static int take_connection_id();

public:
	// Removes the connection with this id; an unknown id is reported.
	virtual void disconnect(int p_id) = 0;
	// Removes every connection whose receiver is p_target (none is no error).
	virtual void disconnect_target(SignalTarget *p_target) = 0;
	virtual ~SignalBase() {}
};

// Signal<M>: M is the method type of the receivers (Method, Method1<int>,
// Method2<const String &, Variant &>, ...), and fixes what call() takes.
template <class M, class TParams = typename M::Params>
class Signal;

template <class M, class... P>
class Signal<M, MethodParams<P...>> : public SignalBase {
public:
	// One receiver of this signal.
	struct Connection {
		SignalTarget *target = nullptr; // the receiver; null once it died
		Connection *next = nullptr;
		Connection *prev = nullptr; // null for the first record
		M method; // this connection's own copy (its own adapter, if bound)
		int id = -1;
		bool removed = false; // skipped, and freed by the next purge
		bool fresh = true; // made during an emission that still runs: skipped
	};

private:
	// One running call() of this signal, on that call's stack, linked from the
	// innermost out. Only the destructor writes into it.
	struct Emission {
		Emission *outer;
		bool signal_dead; // the signal is gone: stop, and read none of it
		Connection *orphans; // the dead signal's records, for the outermost call
	};

	enum {
		ID_INDEX_FROM = 16, // the id index is made once the list holds more records than this
	};

	Connection *first = nullptr; // in connection order
	Connection *last = nullptr; // null exactly when first is
	int record_count = 0; // records in the list, marked ones included
	// id -> record, for every record of the list while set; made past
	// ID_INDEX_FROM records, dropped when the list empties. Lookups that
	// miss it (a table entry the pool refused) walk the list.
	Table<int, Connection *> *id_index = nullptr;
	bool id_index_refused = false; // the pool refused the index: walk instead
	int depth = 0; // emissions running now
	bool pending_removal = false; // a connection was marked while depth > 0
	bool pending_fresh = false; // a connection was added while depth > 0
	Emission *emission = nullptr; // the innermost running call

	// The record with its own copy of the method, or null when the pool could
	// not give the record or the copy's adapter.
	static Connection *make_connection(const M &p_method) {
		Connection *c = pool_new(Connection);
		if (!c)
			return nullptr;
		c->method = p_method;
		if (c->method.is_bound() != p_method.is_bound()) {
			pool_delete(c);
			return nullptr;
		}
		return c;
	}

	static void free_records(Connection *p_list) {
		while (p_list) {
			Connection *c = p_list;
			p_list = c->next;
			pool_delete(c); // the method's destructor frees its adapter
		}
	}

	// Links a new record after the last one.
	void link_last(Connection *p_connection) {
		p_connection->prev = last;
		p_connection->next = nullptr;
		if (last)
			last->next = p_connection;
		else
			first = p_connection;
		last = p_connection;
		record_count++;
		if (id_index) {
			id_index->set(p_connection->id, p_connection);
		} else if (record_count > ID_INDEX_FROM && !id_index_refused) {
			id_index = pool_new((Table<int, Connection *>));
			id_index_refused = !id_index;
			for (Connection *c = first; c && id_index; c = c->next)
				id_index->set(c->id, c);
		}
	}

	// Takes a record out of the list (and the index); its own links are
	// left as they were.
	void unlink(Connection *p_connection) {
		if (p_connection->prev)
			p_connection->prev->next = p_connection->next;
		else
			first = p_connection->next;
		if (p_connection->next)
			p_connection->next->prev = p_connection->prev;
		else
			last = p_connection->prev;
		record_count--;
		if (id_index) {
			Connection **indexed = id_index->getptr(p_connection->id);
			if (indexed && *indexed == p_connection)
				id_index->erase(p_connection->id);
		}
		if (!first)
			drop_id_index();
	}

	void drop_id_index() {
		if (id_index)
			pool_delete(id_index);
		id_index = nullptr;
	}

	// The record of the connection with this id, marked or not; null when
	// there is none.
	Connection *find_id(int p_id) const {
		if (id_index) {
			Connection *const *indexed = id_index->getptr(p_id);
			if (indexed)
				return *indexed;
		}
		for (Connection *c = first; c; c = c->next) {
			if (c->id == p_id)
				return c;
		}
		return nullptr;
	}

	// Drops a record already unlinked: its receiver's back-reference, its
	// method (whose datum may run code that uses this signal again), its
	// block.
	void release(Connection *p_connection) {
		if (p_connection->target)
			p_connection->target->remove_connection(this);
		p_connection->method.clear();
		pool_delete(p_connection);
	}

	// Frees the connections marked removed and drops their receivers'
	// back-references; private, so that it only ever runs with no emission
	// walking the list. They are unlinked first and released afterwards:
	// releasing a datum can run code that disconnects from this signal again.
	void purge_removed() {
		pending_removal = false;
		Connection *dead = nullptr;
		Connection **dead_tail = &dead;
		for (Connection *c = first; c;) {
			Connection *next = c->next;
			if (c->removed) {
				unlink(c);
				c->next = nullptr;
				*dead_tail = c;
				dead_tail = &c->next;
			}
			c = next;
		}
		while (dead) {
			Connection *c = dead;
			dead = c->next;
			release(c);
		}
	}

	// p_connection was just marked removed. With no emission running no
	// other record is marked (each marking outside emissions is purged at
	// once), so it goes alone, without a walk.
	void remove_marked(Connection *p_connection) {
		if (depth > 0) {
			pending_removal = true;
			return;
		}
		unlink(p_connection);
		release(p_connection);
	}

	// One call() from its start to its end, however it ends: a receiver may
	// raise (a script override's Lua error unwinds C++ frames up to the
	// script that caught it), and the signal must not keep a running
	// emission whose record is gone with that call's frame.
	struct Running {
		Signal &signal;
		Emission e;

		explicit Running(Signal &p_signal) :
				signal(p_signal), e{ p_signal.emission, false, nullptr } {
			signal.emission = &e;
			signal.depth++;
		}
		~Running() {
			if (e.signal_dead) {
				if (!e.outer)
					free_records(e.orphans);
				return;
			}
			signal.emission = e.outer;
			signal.depth--;
			if (signal.depth == 0 && signal.pending_removal)
				signal.purge_removed();
			if (signal.depth == 0 && signal.pending_fresh) {
				for (Connection *c = signal.first; c; c = c->next)
					c->fresh = false;
				signal.pending_fresh = false;
			}
		}
		Running(const Running &) = delete;
		Running &operator=(const Running &) = delete;
	};

	void purge_or_defer() {
		if (depth > 0)
			pending_removal = true;
		else
			purge_removed();
	}

	// The signal is being destroyed while it emits: the records go to the
	// running calls, without their receivers.
	void hand_to_emissions() {
		for (Connection *c = first; c; c = c->next) {
			if (c->target)
				c->target->remove_connection(this);
			c->target = nullptr;
		}
		Emission *outermost = emission;
		for (Emission *e = emission; e; e = e->outer) {
			e->signal_dead = true;
			outermost = e;
		}
		outermost->orphans = first;
		first = nullptr;
		last = nullptr;
		record_count = 0;
		drop_id_index();
		emission = nullptr;
	}

public:
	// Connects p_method (plain or bound) and returns the new connection's id.
	// -1, with no id used and nothing changed: the same plain method is
	// already connected (silently), the method has no receiver, or the pool
	// could not give the records.
	int connect(const M &p_method) {
		SignalTarget *target = p_method.get_instance();
		FAIL_IF_V(!target, -1);

		// Only a plain method can equal another, and only one whose receiver
		// already holds a connection of this signal.
		if (!p_method.is_bound() && target->get_connection_count(this) > 0) {
			for (Connection *c = first; c; c = c->next) {
				if (!c->removed && c->method == p_method)
					return -1;
			}
		}

		bool registered = target->add_connection(this);
		FAIL_IF_V(!registered, -1);
		Connection *c = make_connection(p_method);
		if (!c)
			target->remove_connection(this);
		FAIL_IF_V(!c, -1);

		c->target = target;
		c->id = take_connection_id();
		c->fresh = depth > 0;
		if (c->fresh)
			pending_fresh = true;
		link_last(c);
		return c->id;
	}

	// Emits: every live connection made before the outermost running
	// emission began, in connection order.
	void call(P... p_args) {
		Running running(*this);
		Emission &e = running.e;
		for (Connection *c = first; c; c = c->next) {
			if (c->removed || c->fresh)
				continue;
			c->method.call(p_args...);
			// The receiver may have destroyed this signal; `this` is then
			// gone, but the records are ours.
			if (e.signal_dead)
				break;
		}
	}

	void disconnect(int p_id) override {
		Connection *c = find_id(p_id);
		if (!c) {
			REPORT("Invalid connection count.");
			return;
		}
		if (c->removed) {
			purge_or_defer();
			return;
		}
		c->removed = true;
		remove_marked(c);
	}

	// Called by a receiver that is dying (or clearing its connections): it
	// has dropped, or is about to drop, its back-reference record, so each
	// connection to it forgets the receiver now, and the purge, which may run
	// long after the receiver is gone, will not reach back into it.
	void disconnect_target(SignalTarget *p_target) override {
		for (Connection *c = first; c; c = c->next) {
			if (c->target != p_target || !p_target)
				continue;
			c->removed = true;
			// No-op while the receiver clears its records (the record for
			// this signal is already unlinked); keeps the count right when
			// anyone else disconnects a live receiver.
			p_target->remove_connection(this);
			c->target = nullptr;
		}
		purge_or_defer();
	}

	// Disconnects the first connection equal to p_method (a plain method);
	// nothing matching is no error.
	void disconnect(const M &p_method) {
		// A receiver that holds no connection of this signal has none to
		// find; a bound method equals none.
		SignalTarget *target = p_method.get_instance();
		if (p_method.is_bound() || !target || target->get_connection_count(this) == 0) {
			purge_or_defer();
			return;
		}
		for (Connection *c = first; c; c = c->next) {
			if (c->method == p_method) {
				if (c->removed)
					break;
				c->removed = true;
				remove_marked(c);
				return;
			}
		}
		purge_or_defer();
	}

	// Disconnects everything. During an emission it warns and only marks: the
	// outermost call purges, and no further receiver of it is called.
	void clear() {
		if (depth > 0)
			REPORT(" DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ");
		for (Connection *c = first; c; c = c->next)
			c->removed = true;
		purge_or_defer();
	}

	// Records in the list, marked ones included.
	int get_connection_count() const { return record_count; }

	Signal() {}
	// A signal belongs to its owner; a copy would share the records.
	Signal(const Signal &) = delete;
	Signal &operator=(const Signal &) = delete;

	~Signal() override {
		if (depth > 0)
			REPORT(" DO NOT DELETE A SIGNAL IN THE MIDDLE OF A CALL() ");
		clear();
		if (depth > 0)
			hand_to_emissions();
		drop_id_index();
	}
};
