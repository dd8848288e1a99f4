#include "drivers/posix/dir_access_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/memory.h"
#include "os/path_translator.h"

struct DirAccessPosix::Listing {
	DIR *dir;
	String path; // the directory listed, for the entries' types
};

static String from_native(const char *p_name) {
	String text;
	// Names that are not UTF-8 still list, byte for byte.
	if (text.parse_utf8(p_name))
		text = String(p_name);
	return text;
}

DirAccess *DirAccessPosix::create_func() {
	return pool_new(DirAccessPosix);
}

void DirAccessPosix::register_driver() {
	DirAccess::create_func = create_func;
	DirAccess::same_file_func = same_file_func;
}

bool DirAccessPosix::same_file_func(String p_a, String p_b) {
	String::Shared a = translate_os_path(p_a).utf8();
	String::Shared b = translate_os_path(p_b).utf8();
	struct stat st_a, st_b;
	if (stat(a.get_data(), &st_a) != 0 || stat(b.get_data(), &st_b) != 0)
		return false;
	return st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

DirAccessPosix::DirAccessPosix() {
	char *cwd = getcwd(nullptr, 0);
	current_dir = cwd ? from_native(cwd) : String(".");
	::free(cwd);
	change_dir(".");
}

DirAccessPosix::~DirAccessPosix() {
	list_dir_end();
}

String DirAccessPosix::resolve(const String &p_dir) const {
	String path = translate_os_path(p_dir);
	if (path.length() > 0 && path[0] == '/')
		return path;
	return current_dir + "/" + path;
}

bool DirAccessPosix::list_dir_begin() {
	list_dir_end();
	DIR *dir = opendir(current_dir.utf8().get_data());
	if (!dir)
		return true;
	listing = pool_new(Listing);
	if (!listing) {
		closedir(dir);
		return true;
	}
	listing->dir = dir;
	listing->path = current_dir;
	return false;
}

String DirAccessPosix::get_next(bool *r_is_dir) {
	if (!listing)
		return String();
	struct dirent *entry = readdir(listing->dir);
	if (!entry) {
		list_dir_end();
		return String();
	}
	String name = from_native(entry->d_name);
	if (r_is_dir) {
		// A plain file listed as one is a file whatever stat would say
		// (a removed entry counts as a file too), so large folders of files
		// need no stat per entry. Anything else (a directory, a link that
		// may lead to one, a file system that gives no type) is looked at.
		if (entry->d_type == DT_REG) {
			*r_is_dir = false;
		} else {
			struct stat st;
			String full = listing->path + "/" + name;
			// An entry removed since the listing began is reported as a file.
			*r_is_dir = stat(full.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
		}
	}
	return name;
}

void DirAccessPosix::list_dir_end() {
	if (!listing)
		return;
	closedir(listing->dir);
	pool_delete(listing);
	listing = nullptr;
}

int DirAccessPosix::get_drive_count() {
	return 0;
}

String DirAccessPosix::get_drive(int p_drive) {
	return String();
}

bool DirAccessPosix::change_dir(String p_dir) {
	String::Shared path = resolve(p_dir).utf8();
	char *real = realpath(path.get_data(), nullptr);
	if (!real)
		return true;
	struct stat st;
	bool ok = stat(real, &st) == 0 && S_ISDIR(st.st_mode) && access(real, X_OK) == 0;
	if (ok)
		current_dir = from_native(real);
	::free(real);
	return !ok;
}

String DirAccessPosix::get_current_dir() {
	return current_dir;
}

bool DirAccessPosix::make_dir(String p_dir) {
	return mkdir(resolve(p_dir).utf8().get_data(), 0777) != 0;
}

bool DirAccessPosix::file_exists(String p_path) {
	struct stat st;
	String::Shared path = translate_os_path(p_path).utf8();
	return stat(path.get_data(), &st) == 0 && S_ISREG(st.st_mode);
}

int DirAccessPosix::get_space_left() {
	return -1;
}

bool DirAccessPosix::rename(String p_from, String p_to) {
	String::Shared from = translate_os_path(p_from).utf8();
	String::Shared to = translate_os_path(p_to).utf8();
	return ::rename(from.get_data(), to.get_data()) != 0;
}

enum {
	LINK_HOPS_MAX = 40, // links followed in one chain, as the system follows them
};

String DirAccessPosix::get_link_target(String p_path) {
	String path = translate_os_path(p_path);
	bool followed = false;
	for (int hop = 0; hop < LINK_HOPS_MAX; hop++) {
		String::Shared native = path.utf8();
		struct stat st;
		if (lstat(native.get_data(), &st) != 0 || !S_ISLNK(st.st_mode))
			return followed ? path : p_path;
		char target[PATH_MAX];
		ssize_t length = readlink(native.get_data(), target, sizeof(target) - 1);
		if (length <= 0)
			return p_path;
		target[length] = 0;
		String next = from_native(target);
		int slash = path.find_last("/");
		if (target[0] != '/' && slash != -1)
			next = path.left(slash + 1) + next;
		path = next;
		followed = true;
	}
	return p_path;
}

bool DirAccessPosix::replace(String p_from, String p_to) {
	String::Shared from = translate_os_path(p_from).utf8();
	String to_path = translate_os_path(p_to);
	String::Shared to = to_path.utf8();
	// A file made anew keeps the mode it was created with; one that
	// replaces another takes that one's, so a private file stays private.
	struct stat st;
	if (stat(to.get_data(), &st) == 0 && chmod(from.get_data(), st.st_mode & 07777) != 0)
		return true;
	if (::rename(from.get_data(), to.get_data()) != 0)
		return true;
	// The rename is only an entry of the folder until the folder reaches
	// the disk: a crash before that may bring back the old entry.
	int slash = to_path.find_last("/");
	String folder = slash == -1 ? String(".") : slash == 0 ? String("/") : to_path.left(slash);
	int fd = open(folder.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return true;
	bool failed = fsync(fd) != 0;
	::close(fd);
	return failed;
}

bool DirAccessPosix::create_file(String p_path, bool p_private) {
	String::Shared path = translate_os_path(p_path).utf8();
	// Removed first, so an earlier file (a temporary left by a crash, with
	// bits of its own) or a link found there is not what is written; O_EXCL
	// then makes a file of our own or fails. 0666 less the umask is what
	// fopen gives a new file.
	if (unlink(path.get_data()) != 0 && errno != ENOENT)
		return true;
	int fd = open(path.get_data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, p_private ? 0600 : 0666);
	if (fd < 0)
		return true;
	::close(fd);
	return false;
}

bool DirAccessPosix::remove(String p_path) {
	printf("erasing %s\n", p_path.utf8().get_data());
	String::Shared path = translate_os_path(p_path).utf8();
	struct stat st;
	if (stat(path.get_data(), &st) != 0)
		return true;
	if (S_ISDIR(st.st_mode))
		return rmdir(path.get_data()) != 0;
	return unlink(path.get_data()) != 0;
}
