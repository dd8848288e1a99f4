// Corvelle: puts a newly delivered runtime program in place and starts it.
//
// Flow: read the game directory from the first usable line of "cmdline"
// (else "."), move that directory's "BINARY.WINDOWS" to "game.exe" in the
// current directory when it is a regular file and no "game.exe" exists yet,
// then replace this process with "./game.exe". The runtime program reads its
// own arguments from the same "cmdline" afterwards; nothing else passes
// between the two programs.
//
// The launcher prints nothing on any path: it runs in the game's console and
// its only visible result is the game starting, or exit status 255.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Lines are read exactly as a 255-byte fgets reads them, so a line longer than
// 254 characters arrives in pieces and each piece is judged as a line of its
// own: a later piece of an over-long option line can name the directory.
static const int LINE_BUFFER_SIZE = 255;

// The first line that does not start with NUL, LF, CR or '-' names the game
// directory; lines starting with '-' are options meant for the runtime
// program. An empty result means "cmdline" is missing, unreadable or has no
// such line.
static std::string read_game_dir() {
	std::string dir;
	FILE *file = fopen("cmdline", "rb");
	if (!file) {
		return dir;
	}
	char line[LINE_BUFFER_SIZE];
	while (fgets(line, LINE_BUFFER_SIZE, file)) {
		char first = line[0];
		if (first == '\0' || first == '\n' || first == '\r' || first == '-') {
			continue;
		}
		// A NUL byte inside the line ends it, as it ends any C string read so.
		dir.assign(line, strlen(line));
		if (!dir.empty() && dir.back() == '\n') {
			dir.pop_back();
			if (!dir.empty() && dir.back() == '\r') {
				dir.pop_back();
			}
		}
		break;
	}
	fclose(file);
	return dir;
}

// Moves p_from to p_to only when p_to does not exist yet: a "game.exe" already
// in place is kept and is what runs. A plain rename would replace it, so the
// move asks the kernel not to; file systems that refuse that flag get a hard
// link and an unlink of the source, which never replaces either. Failures are
// left alone: whatever "game.exe" exists afterwards is what gets started.
static void move_no_replace(const char *p_from, const char *p_to) {
	if (renameat2(AT_FDCWD, p_from, AT_FDCWD, p_to, RENAME_NOREPLACE) == 0) {
		return;
	}
	if (errno != EINVAL && errno != ENOSYS) {
		return;
	}
	if (link(p_from, p_to) == 0) {
		unlink(p_from);
	}
}

int main() {
	std::string path = read_game_dir();
	if (path.empty()) {
		path = ".";
	}
	path += "/BINARY.WINDOWS";

	// A folder or anything else of that name is not a delivery: skip it.
	struct stat info;
	if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
		move_no_replace(path.c_str(), "game.exe");
	}

	// execv takes the path as given, with no PATH search: only the "game.exe"
	// of the current directory can ever run. The process keeps its id, its
	// current directory and its environment; the moved file keeps its mode.
	char program[] = "game.exe";
	char *const args[] = { program, nullptr };
	execv(program, args);
	return -1;
}
