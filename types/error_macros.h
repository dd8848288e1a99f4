// The one reporting facility of the engine.
//
// A failed check calls the error sink with its file, its line and a message
// fixed when the program is built, then carries on as its form says:
//
//   FAIL_IF(cond)              "Condition ' cond ' failed."                  return
//   FAIL_IF_V(cond, ret)       "Condition ' cond ' failed. returned: ret"    return ret
//   CONTINUE_IF(cond)          "Condition ' cond ' failed. Continuing..:"    continue
//   FAIL_INDEX(i, size)        "Index i out of size (size)."                 return
//   FAIL_INDEX_V(i, size, ret) "Index i out of size (size)."                 return ret
//   FAIL_ALWAYS()              "Method/Function Failed."                     return
//   FAIL_ALWAYS_V(ret)         "Method/Function Failed, returning: ret"      return ret
//   REPORT(text)               the free text                                 go on
//
// The condition and value are copied into the message by the preprocessor, so
// the source spelling *is* the message: never reformat a check's condition
// (spaces included) without meaning to change what users see.
//
// The file is the check's path below the source root (the build maps the root
// away with -fmacro-prefix-map). Reporting allocates nothing, so it works with
// the pools exhausted or missing. With no sink installed a report is dropped and
// the site behaves exactly as it would after reporting.
#pragma once

#include <cstdint>

class String;

// (source file, line, message). Its result is never used.
typedef void (*ErrorSinkFunc)(const char *p_file, int p_line, const char *p_message);
// The print sink takes its text by value so the callee holds its own reference.
typedef void (*PrintSinkFunc)(String p_text);

// Both are null until start-up installs them; nothing ever removes them.
extern ErrorSinkFunc error_sink;
extern PrintSinkFunc print_sink;

// Where a report came from, when that is not the engine's own work: a
// script's call into the engine. The script runtime installs the hook; it
// writes a line such as "  called from res://main.lua:42" (the innermost
// line of the game's scripts on this thread's running script, past the
// engine's built-in ones) into r_text, at most p_size
// bytes with its terminator, and answers whether it wrote one. It allocates
// nothing and looks only at the calling thread's scripts.
typedef bool (*ReportOriginFunc)(char *r_text, int p_size);
// Receives that line right after the report it belongs to; start-up
// installs it next to the error sink.
typedef void (*ErrorOriginSinkFunc)(const char *p_text);

extern ReportOriginFunc report_origin_func;
extern ErrorOriginSinkFunc error_origin_sink;

// Calls the error sink when one is installed, then, when a script's call is
// what failed, hands the line naming the script to the origin sink. With no
// script running that costs one test of the hook per report; the report's
// own file, line and message are never changed by it.
void report_error(const char *p_file, int p_line, const char *p_message);

#define _REPORT_STR2(m_x) #m_x
#define _REPORT_STR(m_x) _REPORT_STR2(m_x)

#define FAIL_IF(m_cond)                                                             \
	do {                                                                            \
		if (m_cond) {                                                               \
			report_error(__FILE__, __LINE__, "Condition ' " #m_cond " ' failed."); \
			return;                                                                 \
		}                                                                           \
	} while (0)

#define FAIL_IF_V(m_cond, m_retval)                                                                          \
	do {                                                                                                     \
		if (m_cond) {                                                                                        \
			report_error(__FILE__, __LINE__, "Condition ' " #m_cond " ' failed. returned: " #m_retval); \
			return m_retval;                                                                                 \
		}                                                                                                    \
	} while (0)

// Inside a loop: skip the rest of this pass. Not wrapped in do/while, since
// the continue must reach the caller's loop.
#define CONTINUE_IF(m_cond)                                                                    \
	if (m_cond) {                                                                              \
		report_error(__FILE__, __LINE__, "Condition ' " #m_cond " ' failed. Continuing..:"); \
		continue;                                                                              \
	}

// The index is bad when it is below 0 or not below the size.
#define FAIL_INDEX(m_index, m_size)                                                                     \
	do {                                                                                                \
		if ((m_index) < 0 || (m_index) >= (m_size)) {                                                   \
			report_error(__FILE__, __LINE__, "Index " #m_index " out of size (" #m_size ")."); \
			return;                                                                                     \
		}                                                                                               \
	} while (0)

#define FAIL_INDEX_V(m_index, m_size, m_retval)                                                         \
	do {                                                                                                \
		if ((m_index) < 0 || (m_index) >= (m_size)) {                                                   \
			report_error(__FILE__, __LINE__, "Index " #m_index " out of size (" #m_size ")."); \
			return m_retval;                                                                            \
		}                                                                                               \
	} while (0)

#define FAIL_ALWAYS()                                                  \
	do {                                                               \
		report_error(__FILE__, __LINE__, "Method/Function Failed."); \
		return;                                                        \
	} while (0)

#define FAIL_ALWAYS_V(m_retval)                                                            \
	do {                                                                                   \
		report_error(__FILE__, __LINE__, "Method/Function Failed, returning: " #m_retval); \
		return m_retval;                                                                   \
	} while (0)

// A free text; the caller goes on as its own code says.
#define REPORT(m_text) report_error(__FILE__, __LINE__, m_text)
