// LifeWatch: tells code that runs handlers (signals, hooks) whether they
// destroyed the object it runs in - a dialog's Close button, a choice that
// closes the window holding the menu. The object keeps a LifeWatch member;
// each run opens a LifeWatch::Scope on it and, after every call that may have
// destroyed the object, returns at once when is_dead() says so, touching
// nothing of it. Runs nest (a handler may start another), and the member's
// destructor marks every scope still open.
#pragma once

namespace GUI {

class LifeWatch {
	struct Mark {
		bool dead = false;
		Mark *outer = nullptr;
	};

	Mark *innermost = nullptr; // the open scopes, innermost first

	LifeWatch(const LifeWatch &) = delete;
	LifeWatch &operator=(const LifeWatch &) = delete;

public:
	class Scope {
		LifeWatch *watch;
		Mark mark;

		Scope(const Scope &) = delete;
		Scope &operator=(const Scope &) = delete;

	public:
// The watch keeps the address of the scope's mark only while the scope
// lives: its destructor takes it off again, or the watch is gone. gcc sees
// the address of a local stored in the watch and cannot see that, and
// would warn wherever a scope is opened.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
		explicit Scope(LifeWatch &p_watch) :
				watch(&p_watch) {
			mark.outer = watch->innermost;
			watch->innermost = &mark;
		}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
		// Scopes close innermost first, so this one is on top while alive.
		~Scope() {
			if (!mark.dead)
				watch->innermost = mark.outer;
		}
		bool is_dead() const { return mark.dead; }
	};

	LifeWatch() {}
	~LifeWatch() {
		for (Mark *mark = innermost; mark; mark = mark->outer)
			mark->dead = true;
	}
};

} // namespace GUI
