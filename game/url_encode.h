// Percent-encoding for the query part of a map-service request. Every
// character is written as "%" and its code in lower-case hex without leading
// zeros - letters and digits too - so the service reads back exactly the
// 8-bit codes it was given. Text holding a character of 256 or more cannot
// be sent this way and encodes to the empty string, which callers treat as
// an error.
#pragma once

#include "types/string/rstring.h"

String url_encode(const String &p_text);
