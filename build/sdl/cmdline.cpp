#include "build/sdl/cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

// The vector read last, kept for the whole run like the arguments of the
// process itself.
static char **cmdline_argv = nullptr;

int read_cmdline_file(char ***r_argv, int *r_argc) {
	const char *pwd = getenv("PWD");
	printf("reading from cmdline %s\n", pwd ? pwd : "(null)");
	FILE *file = fopen("cmdline", "rb");
	if (!file)
		return 1;
	printf("opened\n");

	int capacity = 8;
	char **argv = static_cast<char **>(malloc(sizeof(char *) * capacity));
	if (!argv) {
		fclose(file);
		return 1;
	}
	argv[0] = *r_argc > 0 ? (*r_argv)[0] : nullptr;

	// A line is read whole, however long, so each line is exactly one
	// argument.
	char *line = nullptr;
	size_t line_capacity = 0;
	int i = 1;
	for (;; i++) {
		// Room is kept for the null that ends the vector.
		if (i + 1 == capacity) {
			char **grown = static_cast<char **>(realloc(argv, sizeof(char *) * (capacity + 8)));
			if (!grown)
				break;
			argv = grown;
			capacity += 8;
		}
		if (getline(&line, &line_capacity, file) <= 0)
			break;
		if (line[0] == '\0' || line[0] == '\n' || line[0] == '\r')
			break;
		size_t len = strlen(line);
		if (line[len - 1] == '\n') {
			len--;
			if (len > 0 && line[len - 1] == '\r')
				len--;
		}
		char *arg = static_cast<char *>(malloc(len + 1));
		if (!arg)
			break;
		memcpy(arg, line, len);
		arg[len] = '\0';
		argv[i] = arg;
		printf("arg %i is %s\n", i, arg);
	}
	free(line);

	argv[i] = nullptr;
	*r_argc = i;
	*r_argv = argv;
	cmdline_argv = argv;
	fclose(file);
	return 0;
}

String arg_text(const char *p_arg) {
	String text;
	if (!p_arg)
		return text;
	if (text.parse_utf8(p_arg))
		text = String(p_arg);
	return text;
}

String get_main_script(const String &p_first_arg) {
	int at = p_first_arg.find(".lua");
	if (at >= 0 && at == p_first_arg.length() - 4)
		return p_first_arg;
	return "res://main.lua";
}

std::string get_game_folder_refusal(const char *p_first_arg) {
	if (!p_first_arg || !*p_first_arg)
		return "";
	std::string first = p_first_arg;
	struct stat info;
	const char *what = " does not exist";
	if (stat(p_first_arg, &info) == 0) {
		// A main script (its first ".lua" ends it, as get_main_script
		// reads it) is a file; anything else named first must be a folder.
		size_t lua = first.find(".lua");
		if (S_ISDIR(info.st_mode) || (lua != std::string::npos && lua == first.size() - 4))
			return "";
		what = " is not a folder";
	} else if (errno != ENOENT && errno != ENOTDIR) {
		// Anything else that keeps stat from answering (a folder on the
		// way that may not be read, say) is left to the loading to report.
		return "";
	}
	std::error_code error;
	std::filesystem::path absolute = std::filesystem::absolute(first, error);
	std::string text = error ? first : absolute.lexically_normal().string();
	if (text.size() > 1 && text.back() == '/')
		text.pop_back();
	return "game folder " + text + what;
}
