// Test support: writes what signals emit into a log, one line per emission,
// "<name>" followed by the values: "menu selected 5", "menu checked 3 1 0x2".
// Integers and bools are written as numbers, doubles shortest, texts as
// they are, rectangles as (x,y,w,h), pointers as %p (null as "(nil)").
//
//   SignalEars ears;
//   ears.log = &events;
//   ears.listen(menu->selected_id_signal, "menu selected");
//
// The ears are SignalTargets connected for good: clear() them before the
// pools go (in a fixture's TearDown, ahead of the base's).
#pragma once

#include <cstdio>
#include <list>
#include <string>

#include "tests/gui/support/gui_fixture.h"
#include "tests/support/test_text.h"
#include "types/signals/signals.h"

class SignalEars {
	class Ear : public SignalTarget {
		static std::string text(int p_value) { return std::to_string(p_value); }
		static std::string text(bool p_value) { return p_value ? "1" : "0"; }
		static std::string text(double p_value) {
			char buffer[32];
			snprintf(buffer, sizeof(buffer), "%g", p_value);
			return buffer;
		}
		static std::string text(const String &p_value) { return utf8_of(p_value); }
		static std::string text(const GUI::Rect &p_value) { return GUI::to_text(p_value); }
		static std::string text(void *p_value) {
			char buffer[32];
			snprintf(buffer, sizeof(buffer), "%p", p_value);
			return buffer;
		}

		void write(const std::string &p_values) {
			if (log)
				log->push_back(name + p_values);
		}

	public:
		Lines *log = nullptr;
		std::string name;

		void heard() { write(""); }
		template <class A>
		void heard1(A p_a) { write(" " + text(p_a)); }
		template <class A, class B>
		void heard2(A p_a, B p_b) { write(" " + text(p_a) + " " + text(p_b)); }
		template <class A, class B, class C>
		void heard3(A p_a, B p_b, C p_c) { write(" " + text(p_a) + " " + text(p_b) + " " + text(p_c)); }
	};

	std::list<Ear> ears; // never moved: signals point at them

	Ear &add(const std::string &p_name) {
		ears.emplace_back();
		ears.back().log = log;
		ears.back().name = p_name;
		return ears.back();
	}

public:
	Lines *log = nullptr;

	void listen(Signal<Method> &p_signal, const std::string &p_name) {
		Ear &ear = add(p_name);
		p_signal.connect(Method(&ear, &Ear::heard));
	}
	template <class A>
	void listen(Signal<Method1<A>> &p_signal, const std::string &p_name) {
		Ear &ear = add(p_name);
		p_signal.connect(Method1<A>(&ear, &Ear::template heard1<A>));
	}
	template <class A, class B>
	void listen(Signal<Method2<A, B>> &p_signal, const std::string &p_name) {
		Ear &ear = add(p_name);
		p_signal.connect(Method2<A, B>(&ear, &Ear::template heard2<A, B>));
	}
	template <class A, class B, class C>
	void listen(Signal<Method3<A, B, C>> &p_signal, const std::string &p_name) {
		Ear &ear = add(p_name);
		p_signal.connect(Method3<A, B, C>(&ear, &Ear::template heard3<A, B, C>));
	}
	void clear() { ears.clear(); }
};
