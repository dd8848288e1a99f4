// The committed script reference, docs/script-api.md, against what a script
// finds: its totals and every class, function, variable, array, constant
// (with its value) and signal type it lists are those of a walk of a state
// with the interface. A package changed without regenerating the reference
// fails here, and so does a reference that leaves out or invents a name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lua/bindings/census_test_support.h"
#include "tests/lua/lua_test_support.h"

namespace {

const char *const reference_path = QUINDLE_SOURCE_DIR "/docs/script-api.md";

// What the reference lists, read back from its Markdown: a class is a
// "### <path>" heading of a module's section; its members are the "- `name"
// items under its "**Constructors**", "**Functions**", "**Variables**",
// "**Arrays**" and "**Constants**" labels. A module's own functions and
// constants are under "### Functions and constants of ...".
struct Reference {
	struct Totals {
		int classes = -1, subclasses = -1, functions = -1, variables = -1, read_only = -1, arrays = -1, constants = -1, signals = -1;
	} totals;
	std::set<std::string> classes;
	std::map<std::string, std::set<std::string>> functions; // by class path, "" the global table's
	std::map<std::string, std::map<std::string, bool>> variables; // by class path: name -> writable
	std::set<std::string> arrays; // class path "." name
	std::map<std::string, double> constants; // full path
	std::set<std::string> signal_types;
};

// The text between p_from and the first of p_stops after it.
std::string cut(const std::string &p_line, size_t p_from, const char *p_stops) {
	size_t end = p_line.find_first_of(p_stops, p_from);
	return p_line.substr(p_from, end == std::string::npos ? std::string::npos : end - p_from);
}

bool read_reference(const std::string &p_path, Reference *r_reference) {
	std::ifstream file(p_path);
	if (!file)
		return false;
	Reference &ref = *r_reference;
	bool in_signals = false;
	std::string holder, label;
	for (std::string line; std::getline(file, line);) {
		if (line.compare(0, 12, "**Totals:** ") == 0) {
			Reference::Totals &t = ref.totals;
			sscanf(line.c_str(),
					"**Totals:** %d classes (%d of them script subclasses), %d functions, %d variables (%d read-only), %d arrays, %d constants and %d signal types.",
					&t.classes, &t.subclasses, &t.functions, &t.variables, &t.read_only, &t.arrays, &t.constants, &t.signals);
		} else if (line.compare(0, 3, "## ") == 0) {
			in_signals = line == "## Signal types";
			label.clear();
		} else if (line.compare(0, 4, "### ") == 0) {
			std::string title = line.substr(4);
			label.clear();
			if (in_signals) {
				ref.signal_types.insert(title);
			} else if (title == "Functions and constants of the global module") {
				holder = "";
			} else if (title.compare(0, 38, "Functions and constants of the module ") == 0) {
				holder = title.substr(38);
			} else {
				holder = title;
				ref.classes.insert(title);
			}
		} else if (line.size() > 4 && line.compare(0, 2, "**") == 0 && line.compare(line.size() - 2, 2, "**") == 0) {
			label = line.substr(2, line.size() - 4);
		} else if (line.compare(0, 3, "- `") == 0 && !in_signals) {
			std::string path_prefix = holder.empty() ? "" : holder + ".";
			if (label == "Constructors") {
				ref.functions[holder].insert({ "new", "new_local", ".call" });
			} else if (label == "Functions") {
				ref.functions[holder].insert(cut(line, 3, "(`"));
			} else if (label == "Variables") {
				bool read_only = line.size() > 11 && line.compare(line.size() - 11, 11, ", read-only") == 0;
				ref.variables[holder][cut(line, 3, "`")] = !read_only;
			} else if (label == "Arrays") {
				ref.arrays.insert(path_prefix + cut(line, 3, "["));
			} else if (label == "Constants") {
				std::string name = cut(line, 3, "`");
				size_t equals = line.find("` = ");
				if (equals != std::string::npos)
					ref.constants[path_prefix + name] = std::stod(line.substr(equals + 4));
			}
		}
	}
	return true;
}

template <class Set>
std::vector<std::string> missing_from(const Set &p_want, const Set &p_have) {
	std::vector<std::string> missing;
	for (const auto &item : p_want) {
		if (!p_have.count(item))
			missing.push_back(std::string(item));
	}
	return missing;
}

class ScriptReferenceTest : public LuaTest {
protected:
	Reference reference;
	Census found;

	void SetUp() override {
		LuaTest::SetUp();
		ASSERT_TRUE(read_reference(reference_path, &reference)) << reference_path;
		ASSERT_TRUE(take_census(L, &found));
	}
};

// The keys of a map, as a set.
template <class Map>
std::set<std::string> keys_of(const Map &p_map) {
	std::set<std::string> keys;
	for (const auto &item : p_map)
		keys.insert(item.first);
	return keys;
}

} // namespace

TEST_F(ScriptReferenceTest, TotalsAreWhatScriptsFind) {
	int functions = 0, variables = 0, read_only = 0;
	for (const auto &holder : found.functions)
		functions += int(holder.second.size());
	for (const auto &holder : found.variables) {
		for (const auto &v : holder.second) {
			variables++;
			read_only += !v.second;
		}
	}
	const Reference::Totals &t = reference.totals;
	EXPECT_EQ(t.classes, int(found.classes.size()));
	EXPECT_EQ(t.subclasses, int(found.script_subclasses().size()));
	EXPECT_EQ(t.functions, functions);
	EXPECT_EQ(t.variables, variables);
	EXPECT_EQ(t.read_only, read_only);
	EXPECT_EQ(t.arrays, int(found.arrays.size()));
	EXPECT_EQ(t.constants, int(found.constants.size()));
	EXPECT_EQ(t.signals, int(found.signal_types.size()));
	// The interface's own figures, as its tests count them.
	EXPECT_EQ(t.classes, 371);
	EXPECT_EQ(t.subclasses, 112);
	EXPECT_EQ(t.constants, 842);
	EXPECT_EQ(t.signals, 28);
}

TEST_F(ScriptReferenceTest, ListsEveryClassAndSignalTypeAndNoOther) {
	std::set<std::string> classes = keys_of(found.classes);
	EXPECT_EQ(missing_from(classes, reference.classes), std::vector<std::string>{}) << "classes scripts find that the reference leaves out";
	EXPECT_EQ(missing_from(reference.classes, classes), std::vector<std::string>{}) << "classes the reference lists that scripts do not find";
	EXPECT_EQ(reference.signal_types, found.signal_types);
}

TEST_F(ScriptReferenceTest, ListsEveryMemberUnderItsClass) {
	for (const auto &holder : found.functions) {
		SCOPED_TRACE("functions of '" + holder.first + "'");
		const std::set<std::string> &listed = reference.functions[holder.first];
		EXPECT_EQ(missing_from(holder.second, listed), std::vector<std::string>{}) << "left out";
		EXPECT_EQ(missing_from(listed, holder.second), std::vector<std::string>{}) << "invented";
	}
	for (const auto &holder : reference.functions)
		EXPECT_TRUE(found.functions.count(holder.first)) << "functions listed under '" << holder.first << "', which scripts do not find";

	for (const auto &holder : found.variables) {
		if (holder.second.empty())
			continue;
		SCOPED_TRACE("variables of '" + holder.first + "'");
		EXPECT_EQ(reference.variables[holder.first], holder.second) << "(name -> writable)";
	}
	for (const auto &holder : reference.variables)
		EXPECT_FALSE(found.variables[holder.first].empty()) << "variables listed under '" << holder.first << "', which scripts do not find";

	EXPECT_EQ(reference.arrays, found.arrays);

	// Each constant with the value scripts read.
	EXPECT_EQ(missing_from(keys_of(found.constants), keys_of(reference.constants)), std::vector<std::string>{}) << "constants left out";
	EXPECT_EQ(missing_from(keys_of(reference.constants), keys_of(found.constants)), std::vector<std::string>{}) << "constants invented";
	for (const auto &c : found.constants) {
		auto listed = reference.constants.find(c.first);
		if (listed != reference.constants.end()) {
			EXPECT_EQ(listed->second, c.second) << c.first << ": the reference has another value than scripts read (the package's enumeration needs the engine's value written out)";
		}
	}
}

// The package tool reads the Markdown writer through a shim for Lua 5.0's
// varargs, which puts a line of Lua after every "...)" of its source, the
// reference's prose included; none of it may reach the reader.
TEST(ScriptReferenceText, HoldsNoLuaTheToolWroteIntoIt) {
	std::ifstream file(reference_path);
	ASSERT_TRUE(file) << reference_path;
	int number = 0;
	for (std::string line; std::getline(file, line);) {
		number++;
		EXPECT_EQ(line.find("local arg = {n=select("), std::string::npos) << "line " << number << ": " << line;
	}
}

// The "Start here" list at the top: twenty classes, each a link to its own
// heading of the reference, each with a description after the link.
TEST(ScriptReferenceText, StartsWithTwentyClassesThatLinkToTheirEntries) {
	std::ifstream file(reference_path);
	ASSERT_TRUE(file) << reference_path;
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	std::set<std::string> headings;
	for (const std::string &line : lines) {
		if (line.compare(0, 4, "### ") == 0)
			headings.insert(line.substr(4));
	}
	auto start = std::find(lines.begin(), lines.end(), "## Start here");
	ASSERT_NE(start, lines.end());
	EXPECT_LT(start - lines.begin(), std::find(lines.begin(), lines.end(), "## Contents") - lines.begin()) << "before the contents";
	int listed = 0;
	for (auto it = start + 1; it != lines.end() && it->compare(0, 3, "## ") != 0; ++it) {
		if (it->compare(0, 4, "- [`") != 0)
			continue;
		listed++;
		std::string name = cut(*it, 4, "`");
		SCOPED_TRACE(*it);
		EXPECT_TRUE(headings.count(name)) << "no heading for " << name;
		size_t link = it->find("](#");
		ASSERT_NE(link, std::string::npos);
		// GitHub's anchor of the heading: lower case, '.' dropped.
		std::string anchor;
		for (char c : name) {
			if (c != '.')
				anchor += char(tolower(static_cast<unsigned char>(c)));
		}
		EXPECT_EQ(cut(*it, link + 3, ")"), anchor);
		EXPECT_GT(it->size(), it->find("): ") + 3) << "a description after the link";
	}
	EXPECT_EQ(listed, 20);
}

// The Lua functions of the bootstrap scripts that the guide's games use have
// their own section, each entry with its description under it.
TEST(ScriptReferenceText, DescribesTheGlobalsOfTheBootstrapScripts) {
	std::ifstream file(reference_path);
	ASSERT_TRUE(file) << reference_path;
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	auto section = std::find(lines.begin(), lines.end(), "## Globals of the bootstrap scripts");
	ASSERT_NE(section, lines.end());
	std::set<std::string> described;
	for (auto it = section + 1; it != lines.end() && it->compare(0, 3, "## ") != 0; ++it) {
		if (it->compare(0, 3, "- `") != 0)
			continue;
		std::string entry = cut(*it, 3, "(`");
		size_t method = entry.find_last_of(".:");
		described.insert(method == std::string::npos ? entry : entry.substr(method + 1));
		auto next = it + 1;
		EXPECT_TRUE(next != lines.end() && next->compare(0, 2, "  ") == 0 && next->size() > 2) << *it << ": no description";
	}
	for (const char *name : { "class", "new", "require", "LuaSignal", "connect", "emit", "ERROR", "print_traceback", "load_gui", "old_tostring" })
		EXPECT_TRUE(described.count(name)) << name;
}
