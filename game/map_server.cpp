#include "game/map_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"
#include "game/map.h"
#include "os/tcp_client.h"
#include "types/global_vars.h"

namespace Corvelle {

enum {
	READ_PIECE_MAX = 1023, // bytes a poll asks the HTTP client for at once
	MAX_MAP_SIZE_DEFAULT = 64 * 1024 * 1024, // bytes, without the setting
	RESPONSE_FIRST_SIZE = 4096, // bytes of the body buffer's first block
	CREATE_USER_REPLY_MAX = 64 * 1024, // bytes: the service's answer to create_user is a short text
};

String MapServer::get_setting_text(const char *p_name, const String &p_absent) {
	GlobalVars *vars = GlobalVars::get_singleton();
	Variant value = vars ? vars->get(p_name) : Variant();
	return value.get_type() == Variant::NIL ? p_absent : value.get_string();
}

String MapServer::get_base_path() {
	return get_setting_text("http_base_path", String());
}

static bool is_unreserved(String::CharType p_char) {
	return (p_char >= 'A' && p_char <= 'Z') || (p_char >= 'a' && p_char <= 'z') || (p_char >= '0' && p_char <= '9') ||
			p_char == '-' || p_char == '.' || p_char == '_' || p_char == '~';
}

// Percent-encoding for a query value: each character as "%" and two
// lower-case hex digits of its code, or, with p_keep_unreserved, only those
// outside A-Z, a-z, 0-9 and "-._~". The service reads back the 8-bit codes
// it was given; a character above 255 has none, and makes the encoding fail.
static bool percent_encode(const String &p_text, bool p_keep_unreserved, String &r_encoded) {
	static const char digits[] = "0123456789abcdef";
	String encoded;
	for (int i = 0; i < p_text.length(); i++) {
		String::CharType c = p_text[i];
		if (c > 255)
			return false;
		if (p_keep_unreserved && is_unreserved(c)) {
			encoded += c;
			continue;
		}
		encoded += String::CharType('%');
		encoded += String::CharType(digits[c >> 4]);
		encoded += String::CharType(digits[c & 15]);
	}
	r_encoded = encoded;
	return true;
}

MapServer::MapServer(String p_host, int p_port, String p_username, String p_password) :
		host(p_host), port(p_port), username(p_username), password(p_password) {
}

MapServer::~MapServer() {
	gone_watches.end();
}

void MapServer::clear() {
	request_client.close();
	request_type = REQUEST_NONE;
	status = STATUS_NONE;
}

Error MapServer::open_request() {
	clear();
	request_client.set_username_password(username, password);
	FAIL_IF_V(request_client.connect(host, port) != 0, FAILED);
	return OK;
}

void MapServer::begin_response(int p_request_type) {
	response.clear();
	received = 0;
	response_text = String();
	request_type = p_request_type;
	status = STATUS_IN_PROGRESS;
}

Error MapServer::request_path(const String &p_path, int p_request_type) {
	Error err = open_request();
	if (err != OK)
		return err;
	String url = get_base_path() + p_path;
	FAIL_IF_V(request_client.get(url, -1, -1, false) != OK, FAILED);
	begin_response(p_request_type);
	return OK;
}

Error MapServer::request_map(int p_id) {
	return request_path("/get_map.php?mid=" + String::num(p_id), REQUEST_DOWNLOAD_MAP);
}

Error MapServer::request_get(String p_path) {
	return request_path(p_path, REQUEST_GET);
}

Error MapServer::request_listing(int p_playlist, int p_sort, int p_filter_col, String p_filter, bool p_desc, int p_page_size, int p_page) {
	String filter;
	if (!percent_encode(p_filter, true, filter)) {
		// Like any request that fails to start, it leaves no request behind.
		clear();
		REPORT("listing filter refused: it holds a character above 255");
		return FAILED;
	}
	String path = "/get_listing.php?sort=" + String::num(p_sort);
	path += "&filter_col=" + String::num(p_filter_col);
	path += "&filter=" + filter;
	path += "&desc=" + String(p_desc ? "1" : "0");
	path += "&page_size=" + String::num(p_page_size);
	path += "&page=" + String::num(p_page);
	path += "&playlist=" + String::num(p_playlist);
	return request_get(path);
}

Error MapServer::request_upload_map(Table<String, Variant> p_extra, IRef<Map> p_map) {
	FAIL_IF_V(p_map.is_null(), FAILED);

	// A writer that dropped bytes (the pool refused to grow its buffer)
	// holds a cut map: the service would keep it as the player's map.
	GoneWatch<MapServer> alive(this);
	SerializerArray serializer;
	Error err = p_map->serialize(&serializer, IAPI::PropertyInfo::USAGE_SERIALIZE);
	if (!alive) {
		REPORT("map upload abandoned: the map service client was deleted while the map was written");
		return FAILED;
	}
	Variant data;
	data.set_byte_array(serializer.get_array());
	if (err != OK || serializer.has_failed()) {
		clear();
		REPORT("map upload refused: the map could not be written whole");
		return FAILED;
	}
	p_extra.set("data", data);

	err = open_request();
	if (err != OK)
		return err;

	if (request_client.post(get_base_path() + "/upload_map.php", p_extra) == -1) {
		// The service's folder is the setting's, read as the other
		// requests read it (absent counts as the root); the report names
		// the setting as the check always has.
		report_error(__FILE__, __LINE__, "Condition ' request_client.post(GlobalVars::get_singleton()->get(\"http_base_path\").get_string() + (String)\"/upload_map.php\", p_extra) == -1 ' failed. returned: FAILED");
		return FAILED;
	}
	begin_response(REQUEST_UPLOAD_MAP);
	return OK;
}

Error MapServer::fail_request() {
	status = STATUS_ERROR;
	request_client.close();
	return FAILED;
}

int MapServer::get_max_map_size() {
	GlobalVars *vars = GlobalVars::get_singleton();
	Variant value = vars ? vars->get("map_server/max_map_size") : Variant();
	if (value.get_type() != Variant::INT && value.get_type() != Variant::REAL)
		return MAX_MAP_SIZE_DEFAULT;
	double limit = value.get_real();
	if (!(limit > 0))
		return MAX_MAP_SIZE_DEFAULT;
	return limit >= double(INT32_MAX) ? INT32_MAX : int(limit);
}

// Every reply body, whichever request it answers, is read through the two
// functions below: its length is the server's claim and costs nothing by
// itself, since it only bounds a buffer that grows as bytes come.

// Whether a body of p_length bytes is read at all: a length that is
// negative or above p_limit (named p_limit_name in the report) is refused
// with a report, before a byte is read.
static bool accept_body_length(int p_length, int p_limit, const char *p_limit_name) {
	if (p_length < 0) {
		REPORT("reply body refused: its length is negative");
		return false;
	}
	if (p_length > p_limit) {
		char text[192];
		snprintf(text, sizeof(text), "reply body refused: its length of %d bytes is above the limit of %d bytes (%s)", p_length, p_limit, p_limit_name);
		REPORT(text);
		return false;
	}
	return true;
}

// Whether the body that p_client has read p_received bytes of is the whole
// resource of p_size bytes the reply names. No request asks for a part: a
// reply whose length differs from that size (a 206 of a part, a 200 naming
// a range, a range whose total is "*") would pass a part, or bytes past the
// body's end, for the whole. Refused with a report.
static bool accept_whole_body(const HTTPClient &p_client, int p_received, int p_size) {
	int length = p_received + p_client.data_left();
	if (length == p_size)
		return true;
	char text[160];
	snprintf(text, sizeof(text), "reply body refused: it is %d bytes long, but the reply gives the resource as %d bytes", length, p_size);
	REPORT(text);
	return false;
}

// Room in r_body for p_needed bytes, growing it by doubling (so the copies
// stay linear in the body) but never past p_length.
static Error grow_body(DVector<Uint8> &r_body, int p_needed, int p_length) {
	int size = r_body.size();
	if (p_needed <= size)
		return OK;
	Sint64 grown = size < RESPONSE_FIRST_SIZE ? Sint64(RESPONSE_FIRST_SIZE) : Sint64(size) * 2;
	if (grown < p_needed)
		grown = p_needed;
	if (grown > p_length)
		grown = p_length;
	return r_body.resize(int(grown));
}

// Reads one piece of what has arrived of a body of p_length bytes onto
// r_body, whose first r_received bytes hold what came before; r_read is the
// piece's size, 0 when nothing has arrived yet. A read asks for what is
// still missing at most, so bytes a server sends past the length stay
// unread and never reach the buffer. FAILED when the client's read failed
// (the client has reported); ERR_OUT_OF_MEMORY, reported, when the buffer
// could not grow.
static Error read_body_piece(HTTPClient &p_client, int p_length, DVector<Uint8> &r_body, int &r_received, int &r_read) {
	r_read = 0;
	int wanted = p_length - r_received < READ_PIECE_MAX ? p_length - r_received : int(READ_PIECE_MAX);
	Uint8 piece[READ_PIECE_MAX];
	int n = p_client.get_data(piece, wanted);
	if (n < 0)
		return FAILED;
	if (n == 0)
		return OK;
	Uint8 *to = nullptr;
	if (grow_body(r_body, r_received + n, p_length) == OK) {
		r_body.write_lock();
		to = r_body.data();
		if (to)
			memcpy(to + r_received, piece, size_t(n));
		r_body.unlock();
	}
	if (!to) {
		REPORT("reply body refused: no buffer for the bytes that came");
		return ERR_OUT_OF_MEMORY;
	}
	r_received += n;
	r_read = n;
	return OK;
}

Error MapServer::poll() {
	if (status != STATUS_IN_PROGRESS)
		return OK;
	request_client.poll();
	if (request_client.get_status() == HTTPClient::STATUS_ERROR) {
		// The script may ask for credentials and start again; until then
		// the request stays where it is.
		if (request_client.get_http_status() == 401)
			return ERR_UNAUTHORIZED;
		status = STATUS_ERROR;
		return FAILED;
	}
	if (request_client.get_status() != HTTPClient::STATUS_DATA_READY)
		return OK;
	if (request_type != REQUEST_GET && request_type != REQUEST_UPLOAD_MAP && request_type != REQUEST_DOWNLOAD_MAP)
		return OK;

	// Listings, maps and upload answers alike are held to the setting.
	int size = request_client.get_total_file_size();
	if (!accept_body_length(size, get_max_map_size(), "map_server/max_map_size") || !accept_whole_body(request_client, received, size))
		return fail_request();
	while (received < size) {
		int n = 0;
		if (read_body_piece(request_client, size, response, received, n) != OK)
			return fail_request();
		if (n == 0)
			break;
	}
	if (received == size)
		status = STATUS_READY;
	return OK;
}

float MapServer::get_progress() const {
	return request_client.get_progress(0.5f, 0.5f);
}

int MapServer::get_request_size() const {
	if (request_client.get_status() != HTTPClient::STATUS_DATA_READY)
		return -1;
	return request_client.get_total_file_size();
}

String MapServer::get_request_response() {
	FAIL_IF_V(status != STATUS_READY, "");
	if (response_text.empty()) {
		// One character per byte, no decoding: the service's texts are
		// 8-bit, and a byte keeps its code.
		String text;
		response.lock();
		const Uint8 *bytes = response.data();
		for (int i = 0; bytes && i < response.size(); i++)
			text += String::CharType(bytes[i]);
		response.unlock();
		response_text = text;
	}
	return response_text;
}

DVector<Uint8> MapServer::get_request_response_vector() const {
	FAIL_IF_V(status != STATUS_READY, DVector<Uint8>());
	return response;
}

Error MapServer::load_map_response(IRef<Map> p_map) {
	FAIL_IF_V(status != STATUS_READY, FAILED);
	FAIL_IF_V(p_map.is_null(), FAILED);
	// The map's loading may run scripts that start another request: the
	// bytes read stay those of this reply, held by a copy of their own. A
	// script that raises unwinds through here, and the lock goes with the
	// scope: the reply's block is shared, and must not stay locked.
	DVector<Uint8> bytes = response;
	DVectorReadLock<Uint8> locked(bytes);
	DeserializerBuffer deserializer(locked.data(), bytes.size());
	return p_map->deserialize(&deserializer);
}

int MapServer::get_last_upload_id() {
	FAIL_IF_V(status != STATUS_READY, -1);
	String text = get_request_response();
	if (text.find("OK") != 0)
		return -1;
	// "OK", one separator, the id, then an optional line end.
	int end = text.find("\r", 3);
	if (end == -1)
		end = text.find("\n", 3);
	if (end == -1)
		end = text.length();
	return text.substr(3, end - 3).to_int();
}

String MapServer::create_user(String p_user, String p_pass, String p_email, int p_avatar) {
	HTTPClient client;
	FAIL_IF_V(client.connect(host, port) != 0, "");

	// Password and e-mail go fully encoded; the user name only where it
	// would otherwise change the request. None of them is ever printed.
	String pass, email, user;
	if (!percent_encode(p_pass, false, pass) || pass.empty())
		return "ERROR";
	if (!percent_encode(p_email, false, email) || email.empty())
		return "ERROR";
	if (!percent_encode(p_user, true, user))
		return "ERROR";
	String url = get_base_path() + "/create_user.php?user=" + user + "&pass=" + pass + "&email=" + email + "&avatar=" + String::num(p_avatar);

	Error err = client.get(url, -1, -1, true);
	if (err != OK || client.get_status() != HTTPClient::STATUS_DATA_READY) {
		printf("http status: %d\n", client.get_http_status());
		FAIL_IF_V(client.get_http_status() != 401, "");
		return "ERR_UNAUTHORIZED";
	}

	int size = client.get_total_file_size();
	FAIL_IF_V(size <= 0, "");
	if (!accept_body_length(size, CREATE_USER_REPLY_MAX, "create_user's answer") || !accept_whole_body(client, 0, size))
		return "";
	// Read as the other replies are. The whole body has the blocking time
	// limit, as the header had: a limit for each piece alone would let a
	// server that sends a byte now and then hold the game for days.
	DVector<Uint8> body;
	int taken = 0;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TCP_Client::block_timeout_msec);
	while (taken < size) {
		int n = 0;
		Error err = read_body_piece(client, size, body, taken, n);
		if (err == FAILED) {
			// The report the blocking read has always given.
			report_error(__FILE__, __LINE__, "Condition ' client.get_data(chr, 1) == -1 ' failed. returned: \"\"");
			return "";
		}
		if (err != OK)
			return "";
		if (n > 0)
			continue;
		if (std::chrono::steady_clock::now() >= deadline) {
			REPORT("create_user: the reply's body did not arrive within the time limit");
			return "";
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// One character per byte, as the other replies' texts; a zero byte adds
	// nothing.
	String text;
	body.lock();
	const Uint8 *bytes = body.data();
	for (int i = 0; bytes && i < taken; i++) {
		if (bytes[i] != 0)
			text += String::CharType(bytes[i]);
	}
	body.unlock();
	return text;
}

} // namespace Corvelle
