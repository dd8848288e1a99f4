// Test support for the script interface as a whole: a census of what a
// walk of a state's modules finds, so that tests compare it with the
// interface's own tables and with the script reference.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>

struct lua_State;

// Every class a walk of the modules finds (Lua path -> engine type), and
// every number constant (Lua path -> value), nested classes included.
struct Census {
	std::map<std::string, std::string> classes;
	std::map<std::string, double> constants;
	// Class path -> its own variables (not those of its bases), each with
	// whether scripts can write it; arrays are not variables.
	std::map<std::string, std::map<std::string, bool>> variables;
	// The class paths whose class has a collector.
	std::set<std::string> collectors;
	// Every array member, by class path and name.
	std::set<std::string> arrays;
	// The functions the interface registered: class path -> the names its
	// table holds (the registered C functions, not tolua++'s own events nor
	// what the bootstrap script adds), and "" -> those of the global table.
	std::map<std::string, std::set<std::string>> functions;
	// The signal types: the registered type names that begin "Signal<".
	std::set<std::string> signal_types;

	std::set<std::string> top_level_classes() const {
		std::set<std::string> names;
		for (const auto &c : classes)
			if (c.first.find('.') == std::string::npos)
				names.insert(c.first);
		return names;
	}
	std::set<std::string> script_subclasses() const {
		std::set<std::string> names;
		for (const auto &c : classes) {
			size_t last = c.first.rfind('.');
			std::string name = last == std::string::npos ? c.first : c.first.substr(last + 1);
			if (name.compare(0, 5, "Lua__") == 0)
				names.insert(c.first);
		}
		return names;
	}
	int global_constants() const {
		int count = 0;
		for (const auto &c : constants)
			count += c.first.find('.') == std::string::npos;
		return count;
	}
	// The constants of the module p_module itself ("GUI"), not those of its
	// classes.
	int module_constants(const std::string &p_module) const {
		int count = 0;
		for (const auto &c : constants)
			count += c.first.compare(0, p_module.size() + 1, p_module + ".") == 0 && c.first.find('.', p_module.size() + 1) == std::string::npos;
		return count;
	}
	// The constants inside classes, in every module.
	int class_constants() const {
		return int(constants.size()) - global_constants() - module_constants("GUI") - module_constants("Corvelle");
	}
	// A path without its module's name: "GUI.StyleBox.Flat" is
	// "StyleBox.Flat" in GUI.
	static std::string in_module(const std::string &p_path) {
		for (const char *module : { "GUI.", "Corvelle." }) {
			if (p_path.compare(0, strlen(module), module) == 0)
				return p_path.substr(strlen(module));
		}
		return p_path;
	}
};


// Walks p_state's global table and the modules GUI and Corvelle into
// *r_census; false (with the walk's error printed) when the walk could not
// run.
bool take_census(lua_State *p_state, Census *r_census);
