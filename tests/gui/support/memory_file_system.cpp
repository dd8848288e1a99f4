/*
 * Keeps a directory tree as a flat list of absolute paths, where parent and child are worked out
 * from the text alone. Lookups compare paths exactly, so a path goes through resolve() before it
 * is stored or searched for. A listing is a copy made by list_dir_begin(), which get_next() uses
 * up from the front and list_dir_end() drops. The operations that return bool answer true for
 * failure.
 */
#include "tests/gui/support/memory_file_system.h"

#include "tests/support/test_text.h"

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, so callers test for "/"
// separately.
static std::string parent_of(const std::string &p_path) {
	size_t slash = p_path.find_last_of('/');
	return slash == 0 || slash == std::string::npos ? "/" : p_path.substr(0, slash);
}

// Splits at each slash and rebuilds the path from the parts that count. From "/a", "../b//./c"
// becomes "/a/../b//./c" and ends as "/b/c". A ".." at the root is dropped, and an empty path
// gives the current directory.
std::string MemoryFileSystem::resolve(const std::string &p_path) const {
	std::string full = !p_path.empty() && p_path[0] == '/' ? p_path : current + "/" + p_path;
	std::vector<std::string> parts;
	size_t start = 0;
	while (start <= full.size()) {
		size_t end = full.find('/', start);
		if (end == std::string::npos)
			end = full.size();
		std::string part = full.substr(start, end - start);
		if (part == "..") {
			if (!parts.empty())
				parts.pop_back();
		} else if (!part.empty() && part != ".") {
			parts.push_back(part);
		}
		start = end + 1;
	}
	std::string path;
	for (const std::string &part : parts)
		path += "/" + part;
	return path.empty() ? "/" : path;
}

const MemoryFileSystem::Entry *MemoryFileSystem::find(const std::string &p_path) const {
	for (const Entry &e : entries) {
		if (e.path == p_path)
			return &e;
	}
	return nullptr;
}

void MemoryFileSystem::add(const std::string &p_path, bool p_is_dir) {
	std::string path = resolve(p_path);
	// A path that is already there keeps its entry and its kind, which keeps the paths unique.
	if (path == "/" || find(path))
		return;
	std::string above = parent_of(path);
	// The recursion climbs until it meets the root or a known directory, so parents enter the list
	// before their children.
	if (above != "/" && !has_dir(above))
		add(above, true);
	Entry e;
	e.path = path;
	e.is_dir = p_is_dir;
	entries.push_back(e);
}

void MemoryFileSystem::add_dir(const std::string &p_path) {
	add(p_path, true);
}

void MemoryFileSystem::add_file(const std::string &p_path) {
	add(p_path, false);
}

bool MemoryFileSystem::has_dir(const std::string &p_path) const {
	std::string path = resolve(p_path);
	const Entry *e = find(path);
	return path == "/" || (e && e->is_dir);
}

bool MemoryFileSystem::has_file(const std::string &p_path) const {
	const Entry *e = find(resolve(p_path));
	return e && !e->is_dir;
}

bool MemoryFileSystem::list_dir_begin() {
	listing.clear();
	listing_open = false;
	if (fail_list)
		return true;
	Entry dot;
	dot.is_dir = true;
	dot.path = ".";
	listing.push_back(dot);
	dot.path = "..";
	listing.push_back(dot);
	for (const Entry &e : entries) {
		// Only direct children match: from "/a", "/a/b" is listed but "/a/b/c" is not.
		if (parent_of(e.path) != current)
			continue;
		Entry named = e;
		named.path = e.path.substr(e.path.find_last_of('/') + 1);
		listing.push_back(named);
	}
	listing_open = true;
	return false;
}

String MemoryFileSystem::get_next(bool *r_is_dir) {
	// An empty String marks the end of the listing, and also a call made with no listing open.
	if (!listing_open || listing.empty()) {
		if (r_is_dir)
			*r_is_dir = false;
		return String();
	}
	Entry e = listing.front();
	listing.erase(listing.begin());
	if (r_is_dir)
		*r_is_dir = e.is_dir;
	return String::from_utf8(e.path.c_str());
}

void MemoryFileSystem::list_dir_end() {
	listing.clear();
	listing_open = false;
}

int MemoryFileSystem::get_drive_count() {
	return int(drives.size());
}

String MemoryFileSystem::get_drive(int p_drive) {
	if (p_drive < 0 || p_drive >= int(drives.size()))
		return String();
	return String::from_utf8(drives[p_drive].c_str());
}

bool MemoryFileSystem::change_dir(const String &p_dir) {
	std::string path = resolve(utf8_of(p_dir));
	if (fail_change_dir || !has_dir(path))
		return true;
	current = path;
	return false;
}

String MemoryFileSystem::get_current_dir() {
	return String::from_utf8(current.c_str());
}

bool MemoryFileSystem::make_dir(const String &p_dir) {
	std::string path = resolve(utf8_of(p_dir));
	// Unlike add_dir(), this needs the parent to exist already. Either kind of entry at the path
	// makes it fail.
	if (fail_make_dir || find(path) || path == "/" || !has_dir(parent_of(path)))
		return true;
	add_dir(path);
	return false;
}

bool MemoryFileSystem::file_exists(const String &p_path) {
	return has_file(utf8_of(p_path));
}

bool MemoryFileSystem::rename(const String &p_from, const String &p_to) {
	std::string from = resolve(utf8_of(p_from));
	std::string to = resolve(utf8_of(p_to));
	if (fail_rename || !find(from) || find(to) || !has_dir(parent_of(to)))
		return true;
	// The added slash limits the match to whole names: "/a" may not move to "/a/b", but may move
	// to "/ab".
	if (to.compare(0, from.size() + 1, from + "/") == 0)
		return true; // into itself
	// The entry and everything below it move.
	for (Entry &e : entries) {
		// Renaming "/a" to "/x" turns "/a/c" into "/x/c" and leaves "/ab" alone.
		if (e.path == from || e.path.compare(0, from.size() + 1, from + "/") == 0)
			e.path = to + e.path.substr(from.size());
	}
	return false;
}

bool MemoryFileSystem::remove(const String &p_path) {
	std::string path = resolve(utf8_of(p_path));
	const Entry *e = find(path);
	if (fail_remove || !e)
		return true;
	// A directory goes only when it is empty.
	for (const Entry &other : entries) {
		if (parent_of(other.path) == path && other.path != path)
			return true;
	}
	for (size_t i = 0; i < entries.size(); i++) {
		if (entries[i].path == path) {
			// Erasing shifts the later entries and makes the pointer from find() unusable; it is
			// not read again.
			entries.erase(entries.begin() + i);
			break;
		}
	}
	return false;
}
