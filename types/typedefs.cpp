/*
 * Passes reports and printed text on to the sinks in its four global pointers, which start null,
 * so output is dropped until they are set. The GUI report builds one line and sends it through the
 * general one.
 */
#include "types/typedefs.h"

#include "types/string/rstring.h"

ErrorSinkFunc error_sink = nullptr;
PrintSinkFunc print_sink = nullptr;

ReportOriginFunc report_origin_func = nullptr;
ErrorOriginSinkFunc error_origin_sink = nullptr;

void report_error(const char *p_file, int p_line, const char *p_message) {
	ErrorSinkFunc sink = error_sink;
	if (!sink)
		return;
	sink(p_file, p_line, p_message);
	ReportOriginFunc origin = report_origin_func;
	if (!origin)
		return;
	// On the stack: reporting allocates nothing, even here.
	char text[256];
	ErrorOriginSinkFunc origin_sink = error_origin_sink;
	// The sink is tested first, so the origin text is not produced when nobody would take it.
	if (origin_sink && origin(text, int(sizeof(text))))
		origin_sink(text);
}

void print_gui_error(const char *p_file, int p_line, const char *p_message) {
	// Nothing to build when nobody listens.
	if (!error_sink)
		return;
	String text = String("GUI: ") + p_file + ":" + String::num(p_line, -1) + " - " + p_message;
	String::Shared message = text.ascii();
	report_error(__FILE__, __LINE__, message.get_data());
}

void print_text(const String &p_text) {
	PrintSinkFunc sink = print_sink;
	if (sink)
		sink(p_text);
}
