#include "os/http_client.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "os/memory.h"
#include "os/tcp_client.h"

// A url, host or address that goes into the request line or the Host line
// must not be able to end that line early and add lines of its own: only
// printable ASCII without spaces passes.
static bool is_request_text(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		String::CharType c = p_text[i];
		if (c <= 32 || c >= 127)
			return false;
	}
	return true;
}

static bool is_blank(String::CharType p_char) {
	return p_char == ' ' || p_char == '\t';
}

// A value from the reply that must be a non-negative int: decimal digits
// only, nothing else, no overflow.
static bool parse_length(const String &p_text, int &r_value) {
	if (p_text.empty())
		return false;
	Sint64 value = 0;
	for (int i = 0; i < p_text.length(); i++) {
		String::CharType c = p_text[i];
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + (c - '0');
		if (value > INT_MAX)
			return false;
	}
	r_value = int(value);
	return true;
}

// The header with the values of credential and cookie lines replaced by
// "***", for printing: those values are secrets of the user.
static String redact_header(const String &p_header) {
	static const char *const secret_names[] = { "set-cookie", "authorization", "proxy-authorization", "www-authenticate" };
	String out;
	int from = 0;
	int len = p_header.length();
	while (from < len) {
		int lf = p_header.find("\n", from);
		int end = lf == -1 ? len : lf + 1; // the line with its line feed
		String line = p_header.substr(from, end - from);
		int colon = line.find(":");
		bool secret = false;
		if (colon > 0) {
			String name = line.left(colon).strip_edges();
			for (const char *secret_name : secret_names) {
				if (name.compare_nocase(String(secret_name)) == 0)
					secret = true;
			}
		}
		if (secret) {
			out += line.left(colon);
			out += ": ***";
			if (line.find("\r") != -1)
				out += "\r";
			if (lf != -1)
				out += "\n";
		} else {
			out += line;
		}
		from = end;
	}
	return out;
}

// Writes the text's 8-bit bytes at p_at; the vector has room for them.
static void write_text(DVector<Uint8> &r_bytes, int p_at, const String &p_text) {
	r_bytes.write_lock();
	Uint8 *to = r_bytes.data();
	if (to) {
		String::Shared ascii = p_text.ascii();
		memcpy(to + p_at, ascii.get_data(), size_t(ascii.length()));
	}
	r_bytes.unlock();
}

static void append_text(DVector<Uint8> &r_bytes, const String &p_text) {
	int old = r_bytes.size();
	if (r_bytes.resize(old + p_text.length()) != OK)
		return;
	write_text(r_bytes, old, p_text);
}

// The multipart boundary: fixed, so a value that holds it is refused (it
// would end its part early and forge the parts after it).
static const char *const BOUNDARY = "----------YvEVPKsYKTikMhHmd4ZFHA";

// A form field's name goes between double quotes on a header line of its
// part: a quote or a line end in it would end the name or the line.
static String quote_field_name(const String &p_name) {
	String out;
	for (int i = 0; i < p_name.length(); i++) {
		String::CharType c = p_name[i];
		if (c == '"')
			out += "%22";
		else if (c == '\r')
			out += "%0D";
		else if (c == '\n')
			out += "%0A";
		else
			out += c;
	}
	return out;
}

static bool bytes_hold_boundary(const DVector<Uint8> &p_bytes) {
	int count = p_bytes.size();
	p_bytes.lock();
	const Uint8 *raw = p_bytes.data();
	bool found = raw && memmem(raw, size_t(count), BOUNDARY, strlen(BOUNDARY)) != nullptr;
	p_bytes.unlock();
	return found;
}

HTTPClient::HTTPClient(String p_username, String p_password, bool p_https) :
		username(p_username), password(p_password), https(p_https) {
	tcp = TCP_Client::create();
}

HTTPClient::~HTTPClient() {
	if (tcp)
		pool_delete(tcp);
}

Error HTTPClient::connect(String p_host, int p_port) {
	// Without TLS the request, credentials included, would go out in clear.
	if (https) {
		REPORT("https is not supported");
		return FAILED;
	}
	FAIL_IF_V(!tcp, FAILED);
	Error err = tcp->connect_to_host(p_host, p_port);
	if (err == OK) {
		host = p_host;
		port = p_port;
		connection.status = STATUS_CONNECTED;
	}
	return err;
}

void HTTPClient::set_username_password(String p_username, String p_password) {
	username = p_username;
	password = p_password;
}

String HTTPClient::get_authorization_line() const {
	if (username.empty())
		return String();
	return "Authorization: Basic " + (username + ":" + password).base64_encode() + "\r\n";
}

void HTTPClient::begin_sending(const DVector<Uint8> &p_bytes) {
	request = p_bytes;
	sent = 0;
	// Nothing of an earlier reply may pass for this one's.
	int http_status = connection.http_status;
	connection = Connection();
	connection.http_status = http_status;
	connection.status = STATUS_SENDING;
}

Error HTTPClient::start_request(const String &p_text) {
	DVector<Uint8> bytes;
	append_text(bytes, p_text);
	FAIL_IF_V(bytes.size() != p_text.length(), ERR_OUT_OF_MEMORY);
	begin_sending(bytes);
	return OK;
}

Error HTTPClient::get(String p_url, int p_from, int p_to, bool p_block) {
	if (connection.status != STATUS_CONNECTED) {
		REPORT("Error: not connected (or already sent a request)");
		return FAILED;
	}
	if (!is_request_text(p_url)) {
		REPORT("request refused: the url holds a space, a control or a non-ASCII character");
		return FAILED;
	}
	if (!is_request_text(host)) {
		REPORT("request refused: the host holds a space, a control or a non-ASCII character");
		return FAILED;
	}

	String text = "GET " + p_url + " HTTP/1.1\r\n";
	text += "Host: " + host + "\r\n";
	if (p_from != -1 && p_to > p_from)
		text += "Range: bytes=" + String::num(p_from) + "-" + String::num(p_to) + "\r\n";
	text += "Connection: close\r\n";
	text += get_authorization_line();
	// With the last header's own line end this sends one blank line more
	// than the header needs; servers skip it.
	text += "\r\n\r\n";
	Error err = start_request(text);
	if (err != OK)
		return err;
	if (!p_block)
		return OK;

	// Poll until the reply header is in, waiting a millisecond between polls
	// so as not to spin, and give up after the blocking time limit.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TCP_Client::block_timeout_msec);
	for (;;) {
		poll();
		if (connection.status == STATUS_DATA_READY)
			return OK;
		if (connection.status == STATUS_ERROR || std::chrono::steady_clock::now() >= deadline) {
			connection.status = STATUS_ERROR;
			printf("header so far is \n%s\n", redact_header(connection.header).ascii().get_data());
			REPORT("Error recieving headers");
			return FAILED;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
}

String HTTPClient::get_post_host(const String &p_action_host) const {
	// The connection never moves, so credentials reach only the connected
	// host; the Host line must not claim another one either.
	if (p_action_host.empty())
		return host;
	if (p_action_host.compare_nocase(host) == 0 || p_action_host.compare_nocase(host + ":" + String::num(port)) == 0)
		return p_action_host;
	REPORT("the form's action names another host: the request keeps the connected host");
	return host;
}

int HTTPClient::post(String p_url, const Table<String, Variant> &p_fields) {
	String post_host = host;
	String path = p_url;
	const Variant *action = p_fields.getptr("action");
	if (action) {
		// An absolute address: the host runs from after "//" to the next
		// "/", the path from that "/" on.
		String address = action->get_string();
		int start = address.find("//");
		start = start == -1 ? 0 : start + 2;
		int slash = address.find("/", start);
		int host_end = slash == -1 ? address.length() : slash;
		String action_host = address.substr(start, host_end - start);
		path = slash == -1 ? String("/") : address.substr(slash, address.length() - slash);
		if (!is_request_text(action_host) || !is_request_text(path)) {
			REPORT("request refused: the form's action holds a space, a control or a non-ASCII character");
			return -1;
		}
		post_host = get_post_host(action_host);
	}
	if (!is_request_text(path)) {
		REPORT("request refused: the url holds a space, a control or a non-ASCII character");
		return -1;
	}
	if (!is_request_text(post_host)) {
		REPORT("request refused: the host holds a space, a control or a non-ASCII character");
		return -1;
	}

	String boundary = BOUNDARY;
	String header = "POST " + path + " HTTP/1.1\r\n";
	header += "Host: " + post_host + "\r\n";
	header += "Connection: close\r\n";
	header += get_authorization_line();
	header += "Content-Type: multipart/form-data; boundary=" + boundary + "\r\n";
	header += "Content-Length: ";

	// The body's length is known only once the body is built: the header
	// goes first, with room behind it for the length's digits and the
	// blank line, and the body follows that room.
	DVector<Uint8> data;
	int header_length = header.length();
	const int length_reserved_bytes = 14; // up to 10 digits and "\r\n\r\n"
	FAIL_IF_V(data.resize(header_length + length_reserved_bytes ), -1);
	write_text(data, 0, header);

	for (const String *key = p_fields.next(nullptr); key; key = p_fields.next(key)) {
		const Variant &value = *p_fields.getptr(*key);
		String name = quote_field_name(*key);
		int old_size = data.size();
		if (value.get_type() == Variant::BYTE_ARRAY) {
			DVector<Uint8> bytes = value.get_byte_array();
			if (bytes_hold_boundary(bytes)) {
				REPORT("post refused: a field's bytes hold the form boundary");
				return -1;
			}
			String head = "--" + boundary + "\r\n";
			head += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name + "\"\r\n";
			head += "Content-Type: application/octet-stream\r\n\r\n";
			int count = bytes.size();
			Sint64 wanted = Sint64(old_size) + head.length() + count + 2;
			FAIL_IF_V(wanted > 0x7FFFFFFF, -1);
			int field_size = int(wanted - old_size);
			FAIL_IF_V(data.resize(old_size + field_size), -1);
			write_text(data, old_size, head);
			data.write_lock();
			bytes.lock();
			Uint8 *to = data.data();
			const Uint8 *from = bytes.data();
			if (to && from)
				memcpy(to + old_size + head.length(), from, size_t(count));
			bytes.unlock();
			data.unlock();
			write_text(data, old_size + head.length() + count, "\r\n");
		} else {
			String text = value.get_string();
			if (text.find(boundary) != -1) {
				REPORT("post refused: a field's value holds the form boundary");
				return -1;
			}
			String part = "--" + boundary + "\r\n";
			part += "Content-Disposition: form-data; name=\"" + name + "\"";
			part += "\r\n\r\n" + text + "\r\n";
			Sint64 wanted = Sint64(old_size) + part.length();
			FAIL_IF_V(wanted > 0x7FFFFFFF, -1);
			int field_size = part.length();
			FAIL_IF_V(data.resize(old_size + field_size), -1);
			write_text(data, old_size, part);
		}
	}

	String final = "--" + boundary + "--\r\n";
	int old_size = data.size();
	FAIL_IF_V(data.resize(old_size + final.length()), -1);
	write_text(data, old_size, final);

	// The length and the blank line go right after the header text, and the
	// body moves down over the room they did not need.
	int body_start = header_length + length_reserved_bytes;
	int body_length = data.size() - body_start;
	String tail = String::num(body_length) + "\r\n\r\n";
	int unused = length_reserved_bytes - tail.length();
	write_text(data, header_length, tail);
	data.write_lock();
	Uint8 *bytes = data.data();
	if (bytes)
		memmove(bytes + header_length + tail.length(), bytes + body_start, size_t(body_length));
	data.unlock();
	FAIL_IF_V(!bytes, -1);
	FAIL_IF_V(data.resize(data.size() - unused), -1);

	begin_sending(data);
	return 0;
}

Error HTTPClient::poll() {
	FAIL_IF_V(!tcp, FAILED);
	// The reply's header is in and its body is read through get_data, which
	// tells a body cut short. A peer that closes once it has sent the reply
	// (HTTP/1.0 servers end every reply so) ends no request: a complete
	// reply stays complete and readable whatever the connection does.
	if (connection.status == STATUS_DATA_READY)
		return OK;
	Error err = tcp->poll_data();
	if (err != OK) {
		REPORT("poll_data failed");
		connection.status = STATUS_ERROR;
		return err;
	}

	if (connection.status == STATUS_SENDING) {
		int size = request.size();
		request.lock();
		int n = tcp->send_data(request.data() + sent, size - sent, false);
		request.unlock();
		if (n < 0) {
			REPORT("seld_data failed");
			connection.status = STATUS_ERROR;
		} else {
			sent += n;
			if (sent >= size) {
				sent = 0;
				request.clear();
				connection.status = STATUS_WAITING_REPLY;
			}
		}
	}

	// Only while a reply is awaited: once it has failed or been parsed, the
	// bytes that follow belong to no header.
	if (connection.status == STATUS_WAITING_REPLY || connection.status == STATUS_WAITING_DATA)
		read_header();
	// The call did its work: a refused reply, a failed send or a broken
	// header is the request's outcome, which the status tells.
	return OK;
}

void HTTPClient::read_header() {
	static const char terminator[] = "\r\n\r\n";
	for (;;) {
		Uint8 byte = 0;
		int n = tcp->read(&byte, 1, false);
		if (n < 0) {
			REPORT("Error reading header");
			connection.status = STATUS_ERROR;
			return;
		}
		if (n == 0)
			return;
		connection.header += String::CharType(byte);
		if (byte == Uint8(terminator[connection.terminator_match]))
			connection.terminator_match++;
		else
			connection.terminator_match = byte == '\r' ? 1 : 0;
		if (connection.terminator_match == 4) {
			parse_header();
			return;
		}
		if (connection.header.length() >= HEADER_SIZE_MAX) {
			REPORT("reply header too long");
			connection.status = STATUS_ERROR;
			return;
		}
	}
}

void HTTPClient::parse_header() {
	const String &header = connection.header;
	printf("header is \n%s", redact_header(header).ascii().get_data());

	if (header.find("HTTP/") != 0) {
		REPORT("reply does not start with HTTP/");
		connection.status = STATUS_ERROR;
		return;
	}
	connection.version = header.substr(5, 3);
	connection.http_status = header.substr(9, 3).to_int();
	if (connection.http_status != 200 && connection.http_status != 206) {
		connection.status = STATUS_ERROR;
		return;
	}

	bool has_length = false;
	int len = header.length();
	int pos = header.find("\n");
	// The header ends in "\r\n\r\n": a line feed within its last two
	// characters ends the last line.
	while (pos != -1 && pos < len - 2) {
		int from = pos + 1;
		pos = header.find("\n", from);
		if (pos == -1 || pos >= len - 2)
			break;
		int end = pos;
		if (end > from && header[end - 1] == '\r')
			end--;
		String line = header.substr(from, end - from);
		if (line.empty())
			continue;
		int colon = line.find(":");
		if (colon == -1) {
			REPORT("reply header line without ':'");
			connection.status = STATUS_ERROR;
			return;
		}
		String name = line.left(colon);
		// Spaces and tabs around the value are optional: skip them.
		int value_from = colon + 1;
		int value_end = line.length();
		while (value_from < value_end && is_blank(line[value_from]))
			value_from++;
		while (value_end > value_from && is_blank(line[value_end - 1]))
			value_end--;
		String value = line.substr(value_from, value_end - value_from);

		if (name.compare_nocase("content-type") == 0) {
			connection.content_type = value;
		} else if (name.compare_nocase("content-length") == 0) {
			int length = 0;
			if (!parse_length(value, length)) {
				REPORT("reply content-length is not a length");
				connection.status = STATUS_ERROR;
				return;
			}
			has_length = true;
			connection.data_left = length;
			if (connection.http_status == 200)
				connection.total_size = length;
		} else if (name.compare_nocase("content-range") == 0) {
			int slash = value.find("/");
			String total = slash == -1 ? String() : value.right(slash);
			if (total != "*") {
				int total_size = 0;
				if (!parse_length(total, total_size)) {
					REPORT("reply content-range total is not a length");
					connection.status = STATUS_ERROR;
					return;
				}
				connection.total_size = total_size;
			}
		} else if (name.compare_nocase("transfer-encoding") == 0) {
			if (value.findn("chunked") != -1) {
				REPORT("reply body is chunked: not supported");
				connection.status = STATUS_ERROR;
				return;
			}
		}
	}

	// Without a length the caller could never tell the body's end.
	if (!has_length) {
		REPORT("reply without content-length");
		connection.status = STATUS_ERROR;
		return;
	}
	connection.status = STATUS_DATA_READY;
}

int HTTPClient::data_left() const {
	FAIL_IF_V(connection.status != STATUS_DATA_READY, -1);
	return connection.data_left;
}

int HTTPClient::get_total_file_size() const {
	FAIL_IF_V(connection.status != STATUS_DATA_READY, -1);
	return connection.total_size;
}

int HTTPClient::get_data(Uint8 *p_buffer, int p_size) {
	FAIL_IF_V(connection.status != STATUS_DATA_READY, -1);
	int n = tcp->read(p_buffer, p_size, false);
	if (n < 0) {
		// The connection ended before the body did.
		if (connection.data_left > 0) {
			REPORT("Error reading data");
			connection.status = STATUS_ERROR;
		}
		return n;
	}
	connection.data_left -= n;
	return n;
}

float HTTPClient::get_progress(float p_send_share, float p_receive_share) const {
	switch (connection.status) {
		case STATUS_SENDING: {
			int size = request.size();
			return size > 0 ? p_send_share * float(sent) / float(size) : 0.0f;
		}
		case STATUS_WAITING_REPLY:
			return p_send_share;
		case STATUS_DATA_READY:
			if (connection.total_size <= 0)
				return p_send_share;
			return p_send_share + float(connection.total_size - connection.data_left) / float(connection.total_size) * p_receive_share;
	}
	return 0.0f;
}

void HTTPClient::close() {
	if (tcp)
		tcp->disconnect();
	connection.status = STATUS_NONE;
	connection.http_status = 0;
	sent = 0;
	request.clear();
}
