#include "types/typedefs.h"

ErrorSinkFunc error_sink = nullptr;
PrintSinkFunc print_sink = nullptr;

void report_error(const char *p_file, int p_line, const char *p_message) {
	ErrorSinkFunc sink = error_sink;
	if (sink)
		sink(p_file, p_line, p_message);
}
