#include "gui/base/file_system.h"

namespace GUI {

FileSystem::CreateFunc FileSystem::instance_func = nullptr;

bool FileSystem::has_instance_func() {
	return instance_func != nullptr;
}

String FileSystem::get_abs_dir_path(const String &p_dir) {
	// The results of the changes do not matter: a directory that cannot be
	// entered resolves to where the call started.
	String start = get_current_dir();
	change_dir(p_dir);
	String absolute = get_current_dir();
	change_dir(start);
	return absolute;
}

String FileSystem::get_abs_file_path(const String &p_path) {
	int slash = p_path.find_last("/");
	if (slash < 0)
		return get_current_dir() + "/" + p_path;
	// "/name" lies in the root directory, whose name is the slash itself.
	String dir = slash == 0 ? String("/") : p_path.left(slash);
	String name = p_path.substr(slash + 1, p_path.length() - slash - 1);
	String absolute = get_abs_dir_path(dir);
	// The root's own name already ends in "/".
	if (absolute.length() > 0 && absolute[absolute.length() - 1] == '/')
		return absolute + name;
	return absolute + "/" + name;
}

} // namespace GUI
