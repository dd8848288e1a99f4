/*
 * Serves HTTP requests to the tests one connection at a time, on a thread that the constructor
 * starts last and stop() joins. run() polls for a client and hands it to serve(), which reads and
 * parses the request, lets answer() choose the reply from the stored maps and resources, records
 * the request, then replies or misbehaves as the current fault asks. Both threads share the
 * settings, stored data and request list under one mutex, and changes that a wait depends on are
 * announced through `changed`. The mutex is not recursive, so methods that lock it, such as
 * is_stopping() and answer(), must be called without it held.
 */
#include "tests/game/fake_map_service.h"

#include "tests/support/loopback_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// A steady clock does not jump when the system time is set, so the deadlines built on it keep
// their length.
typedef std::chrono::steady_clock Clock;

const int SLICE_MSEC = 20; // every wait looks at stop() this often
const size_t REQUEST_MAX = 1 << 24; // bytes of one request the service takes at most

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
// 127 become where char is signed.
std::string lower(std::string p_text) {
	for (char &c : p_text)
		c = char(tolower(static_cast<unsigned char>(c)));
	return p_text;
}

// Takes what has already arrived, so that closing the socket does not find
// unread bytes (which would make the system reset the connection and could
// cost the client the end of its reply).
void drain(int p_fd) {
	char buffer[4096];
	while (recv(p_fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
	}
}

// The value of a header parameter: name="value" or name=value.
std::string parameter(const std::string &p_header, const std::string &p_name) {
	// From "multipart/form-data; boundary=abc" and the name "boundary" this returns "abc": an
	// unquoted value runs to the next ";" or to the end. An absent parameter gives "".
	size_t at = p_header.find(p_name + "=");
	if (at == std::string::npos)
		return std::string();
	at += p_name.size() + 1;
	if (at < p_header.size() && p_header[at] == '"') {
		// A quoted value may contain ";", since the closing quote ends it; without that quote it
		// runs to the end of the text.
		size_t end = p_header.find('"', at + 1);
		return p_header.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
	}
	size_t end = p_header.find(';', at);
	return p_header.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The parts of a multipart/form-data body, by the boundary its
// Content-Type names.
std::vector<ServiceFormPart> decode_form(const std::string &p_content_type, const std::string &p_body) {
	std::vector<ServiceFormPart> parts;
	if (lower(p_content_type).find("multipart/form-data") == std::string::npos)
		return parts;
	std::string delimiter = "--" + parameter(p_content_type, "boundary");
	size_t at = p_body.find(delimiter);
	while (at != std::string::npos) {
		// Each round starts with `at` on a delimiter, and the two bytes after it decide: "--" ends
		// the form, a line break opens a part, anything else stops the decoding. The parts found
		// so far are kept.
		at += delimiter.size();
		if (p_body.compare(at, 2, "--") == 0)
			break; // the closing delimiter
		if (p_body.compare(at, 2, "\r\n") != 0)
			break;
		at += 2;
		size_t head_end = p_body.find("\r\n\r\n", at);
		// The line break before a delimiter belongs to the delimiter, not to the part's body, so
		// the two are searched for together.
		size_t next = p_body.find("\r\n" + delimiter, at);
		if (head_end == std::string::npos || next == std::string::npos || head_end > next)
			break;
		ServiceFormPart part;
		std::string head = p_body.substr(at, head_end - at);
		size_t line_from = 0;
		while (line_from <= head.size()) {
			size_t line_end = head.find("\r\n", line_from);
			std::string line = head.substr(line_from, line_end == std::string::npos ? std::string::npos : line_end - line_from);
			size_t colon = line.find(':');
			if (colon != std::string::npos) {
				std::string name = lower(line.substr(0, colon));
				std::string value = line.substr(colon + 1);
				while (!value.empty() && value[0] == ' ')
					value.erase(0, 1);
				if (name == "content-disposition") {
					part.name = parameter(value, "name");
					part.filename = parameter(value, "filename");
				} else if (name == "content-type") {
					part.content_type = value;
				}
			}
			if (line_end == std::string::npos)
				break;
			line_from = line_end + 2;
		}
		part.body = p_body.substr(head_end + 4, next - head_end - 4);
		parts.push_back(part);
		// Skipping the line break puts `at` back on the delimiter, where the next round expects
		// it.
		at = next + 2;
	}
	return parts;
}

// The request line and headers of a request header block.
void parse_head(const std::string &p_head, ServiceRequest &r_request) {
	size_t line_end = p_head.find("\r\n");
	r_request.request_line = p_head.substr(0, line_end);
	size_t space = r_request.request_line.find(' ');
	// "GET /a?b=1 HTTP/1.1" splits into the method "GET", the target "/a?b=1", the path "/a" and
	// the query "b=1". Without a second space the target runs to the end of the line; without a
	// first one, method and target stay empty.
	size_t space2 = space == std::string::npos ? std::string::npos : r_request.request_line.find(' ', space + 1);
	if (space != std::string::npos) {
		r_request.method = r_request.request_line.substr(0, space);
		r_request.target = r_request.request_line.substr(space + 1, space2 == std::string::npos ? std::string::npos : space2 - space - 1);
	}
	size_t question = r_request.target.find('?');
	r_request.path = r_request.target.substr(0, question);
	if (question != std::string::npos)
		r_request.query = r_request.target.substr(question + 1);
	// p_head comes without its closing blank line, so no line break follows the last header. The
	// search then gives npos, which ends the loop once that header has been handled.
	while (line_end != std::string::npos) {
		size_t from = line_end + 2;
		line_end = p_head.find("\r\n", from);
		std::string line = p_head.substr(from, line_end == std::string::npos ? std::string::npos : line_end - from);
		size_t colon = line.find(':');
		if (line.empty() || colon == std::string::npos)
			continue;
		std::string value = line.substr(colon + 1);
		while (!value.empty() && value[0] == ' ')
			value.erase(0, 1);
		r_request.headers.emplace_back(line.substr(0, colon), value);
	}
}

const char *reason(int p_code) {
	switch (p_code) {
		case 200:
			return "OK";
		case 401:
			return "Unauthorized";
		case 404:
			return "Not Found";
	}
	return "Error";
}

} // namespace

// An empty result can also mean a header sent with an empty value; has_header() tells the two
// apart.
std::string ServiceRequest::header(const std::string &p_name) const {
	for (const auto &header : headers) {
		if (lower(header.first) == lower(p_name))
			return header.second;
	}
	return std::string();
}

bool ServiceRequest::has_header(const std::string &p_name) const {
	for (const auto &header : headers) {
		if (lower(header.first) == lower(p_name))
			return true;
	}
	return false;
}

// The pointer leads into this request's own parts, so it must not outlive the request. Keep the
// copy from get_request() in a variable before asking it for a part.
const ServiceFormPart *ServiceRequest::part(const std::string &p_name) const {
	for (const ServiceFormPart &part : parts) {
		if (part.name == p_name)
			return &part;
	}
	return nullptr;
}

FakeMapService::FakeMapService(const std::string &p_base_path) :
		base_path(p_base_path) {
	resources["/get_listing.php"] = "return {\n}";
	resources["/create_user.php"] = "OK\n";

	listen_fd = bind_loopback(port);
	if (listen_fd < 0 || listen(listen_fd, 8) != 0) {
		if (listen_fd >= 0)
			close(listen_fd);
		listen_fd = -1;
		port = 0;
		return;
	}
	// Started last, so run() finds the resources and the socket ready and the lines above need no
	// lock. After a failed setup there is no thread, and stop() has nothing to join.
	thread = std::thread(&FakeMapService::run, this);
}

FakeMapService::~FakeMapService() {
	stop();
}

void FakeMapService::stop() {
	{
		// The flag is set under the mutex so that a waiter cannot miss it between testing its
		// condition and going to sleep.
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
		changed.notify_all();
	}
	if (thread.joinable())
		thread.join();
	// Closed after the join, because run() polls and accepts on this descriptor until its thread
	// ends.
	if (listen_fd >= 0) {
		close(listen_fd);
		listen_fd = -1;
	}
}

bool FakeMapService::is_stopping() {
	std::lock_guard<std::mutex> lock(mutex);
	return stopping;
}

void FakeMapService::set_fault(Fault p_fault) {
	std::lock_guard<std::mutex> lock(mutex);
	fault = p_fault;
	// Releases count from the last set_fault(), so ones left over from an earlier slow reply do
	// not let the next reply run ahead.
	pieces_released = 0;
}

void FakeMapService::set_raw_reply(const std::string &p_bytes) {
	std::lock_guard<std::mutex> lock(mutex);
	raw_reply = p_bytes;
	fault = FAULT_RAW;
}

void FakeMapService::set_resource(const std::string &p_path, const std::string &p_body) {
	std::lock_guard<std::mutex> lock(mutex);
	resources[p_path] = p_body;
}

void FakeMapService::set_map(int p_id, const std::string &p_bytes) {
	std::lock_guard<std::mutex> lock(mutex);
	maps[p_id] = p_bytes;
}

bool FakeMapService::has_map(int p_id) {
	std::lock_guard<std::mutex> lock(mutex);
	return maps.count(p_id) != 0;
}

std::string FakeMapService::get_map(int p_id) {
	std::lock_guard<std::mutex> lock(mutex);
	auto found = maps.find(p_id);
	// A missing map and a stored empty one both give ""; has_map() tells them apart.
	return found == maps.end() ? std::string() : found->second;
}

void FakeMapService::set_next_upload_id(int p_id) {
	std::lock_guard<std::mutex> lock(mutex);
	next_upload_id = p_id;
}

void FakeMapService::release_piece() {
	std::lock_guard<std::mutex> lock(mutex);
	pieces_released++;
	changed.notify_all();
}

bool FakeMapService::wait_for_requests(size_t p_count, int p_timeout_msec) {
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(p_timeout_msec), [&] { return requests.size() >= p_count; });
}

bool FakeMapService::wait_for_done(size_t p_index, int p_timeout_msec) {
	std::unique_lock<std::mutex> lock(mutex);
	// Indexes start at 0 and done_count is a total, so request 0 is done once the count reaches 1.
	return changed.wait_for(lock, std::chrono::milliseconds(p_timeout_msec), [&] { return done_count > p_index; });
}

std::vector<ServiceRequest> FakeMapService::get_requests() {
	std::lock_guard<std::mutex> lock(mutex);
	return requests;
}

ServiceRequest FakeMapService::get_request(size_t p_index) {
	std::lock_guard<std::mutex> lock(mutex);
	return p_index < requests.size() ? requests[p_index] : ServiceRequest();
}

bool FakeMapService::wait_piece(int p_count) {
	std::unique_lock<std::mutex> lock(mutex);
	// p_count is a total since set_fault(), not a number of further releases: two early releases
	// satisfy the waits for 1 and for 2 at once. stop() also wakes the wait, but then the result
	// is false.
	return changed.wait_for(lock, std::chrono::milliseconds(WAIT_MSEC), [&] { return stopping || pieces_released >= p_count; }) && !stopping;
}

bool FakeMapService::read_until(int p_fd, std::string &r_got, const std::function<bool()> &p_done) {
	auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MSEC);
	// The condition is tested before the limits, so complete data counts even when the time is up.
	// The size is checked between reads, so r_got can end up past REQUEST_MAX.
	while (!p_done()) {
		if (Clock::now() >= deadline || is_stopping() || r_got.size() > REQUEST_MAX)
			return false;
		if (!receive_some(p_fd, r_got, SLICE_MSEC))
			return false;
	}
	return true;
}

void FakeMapService::run() {
	while (!is_stopping()) {
		struct pollfd ready = { listen_fd, POLLIN, 0 };
		// Polling in short slices, rather than blocking in accept(), lets the loop notice stop().
		// A timeout and a poll error both just start another round.
		if (poll(&ready, 1, SLICE_MSEC) <= 0)
			continue;
		int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0)
			continue;
		serve(fd);
		close(fd);
	}
}

void FakeMapService::serve(int p_fd) {
	std::string got;
	// A request whose head does not arrive in full is neither recorded nor counted as done, which
	// keeps done_count in step with the indexes in `requests`.
	if (!read_until(p_fd, got, [&] { return got.find("\r\n\r\n") != std::string::npos; }))
		return;
	size_t head_end = got.find("\r\n\r\n");
	ServiceRequest request;
	parse_head(got.substr(0, head_end), request);
	size_t body_from = head_end + 4;
	std::string length = request.header("Content-Length");
	if (!length.empty()) {
		size_t count = strtoul(length.c_str(), nullptr, 10);
		// The result is not needed: a body cut short is still recorded with the bytes that came,
		// and substr() leaves out bytes beyond the declared length.
		read_until(p_fd, got, [&] { return got.size() >= body_from + count; });
		request.body = got.substr(body_from, count);
		request.parts = decode_form(request.header("Content-Type"), request.body);
	}
	drain(p_fd);

	int code = 200;
	std::string body;
	// Runs before the request is recorded, so an uploaded map is already stored when
	// wait_for_requests() returns. It also runs whatever the fault is: an upload answered with 401
	// is stored all the same.
	answer(request, code, body);

	Fault current;
	size_t index;
	{
		std::lock_guard<std::mutex> lock(mutex);
		current = fault;
		// Taken under the same lock as the push_back. The list only grows, so the index stays good
		// for wait_client_close().
		index = requests.size();
		requests.push_back(request);
		changed.notify_all();
	}
	if (current == FAULT_HOLD)
		wait_client_close(p_fd, index);
	else
		send_reply(p_fd, current, code, body);
	drain(p_fd);

	std::lock_guard<std::mutex> lock(mutex);
	done_count++;
	changed.notify_all();
}

void FakeMapService::answer(const ServiceRequest &p_request, int &r_code, std::string &r_body) {
	std::lock_guard<std::mutex> lock(mutex);
	r_code = 404;
	r_body = "not found";
	// With the base "/svc", "/svc/get_map.php" becomes "/get_map.php"; an empty base matches every
	// path.
	if (p_request.path.compare(0, base_path.size(), base_path) != 0)
		return;
	std::string path = p_request.path.substr(base_path.size());
	if (path == "/get_map.php") {
		std::string mid = parameter(p_request.query, "mid");
		// "mid=12&x=1" yields "12&x=1" here, from which atoi takes 12. A missing mid leaves the
		// 404 in place.
		auto found = mid.empty() ? maps.end() : maps.find(atoi(mid.c_str()));
		if (found != maps.end()) {
			r_code = 200;
			r_body = found->second;
		}
		return;
	}
	if (path == "/upload_map.php" && p_request.method == "POST") {
		const ServiceFormPart *data = p_request.part("data");
		r_code = 200;
		// A missing part is reported in the body under status 200 and uses up no id.
		if (!data) {
			r_body = "ERROR no data\n";
			return;
		}
		// By default the first upload gets 123 and the next 124. A map already stored under the id
		// is replaced.
		int id = next_upload_id++;
		maps[id] = data->body;
		r_body = "OK " + std::to_string(id) + "\n";
		return;
	}
	auto found = resources.find(path);
	if (found != resources.end()) {
		r_code = 200;
		r_body = found->second;
	}
}

void FakeMapService::send_reply(int p_fd, Fault p_fault, int p_code, const std::string &p_body) {
	std::string body = p_body;
	// This switch settles what is sent; the one after the header is built settles how it is sent.
	switch (p_fault) {
		case FAULT_UNAUTHORIZED:
			p_code = 401;
			body = "unauthorized";
			break;
		case FAULT_NOT_FOUND:
			p_code = 404;
			body = "not found";
			break;
		case FAULT_EMPTY_BODY:
			body.clear();
			break;
		case FAULT_RAW: {
			std::lock_guard<std::mutex> lock(mutex);
			LoopbackServer::send_all(p_fd, raw_reply);
			return;
		}
		default:
			break;
	}
	std::string head = "HTTP/1.1 " + std::to_string(p_code) + " " + reason(p_code) + "\r\n";
	head += "Content-Type: application/octet-stream\r\n";
	// Counts the whole body even when less of it will follow: a ten-byte body under
	// FAULT_CLOSE_MID_BODY announces 10 and sends 5.
	head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
	head += "Connection: close\r\n\r\n";

	// Rounds down, so a body of 5 bytes goes out as 2 and then 3.
	size_t half = body.size() / 2;
	switch (p_fault) {
		case FAULT_SLOW_PIECES:
			if (!wait_piece(1) || !LoopbackServer::send_all(p_fd, head))
				return;
			if (!wait_piece(2) || !LoopbackServer::send_all(p_fd, body.substr(0, half)))
				return;
			if (!wait_piece(3))
				return;
			LoopbackServer::send_all(p_fd, body.substr(half));
			return;
		case FAULT_EXTRA_BYTES:
			LoopbackServer::send_all(p_fd, head + body + "EXTRA BYTES PAST THE LENGTH");
			return;
		case FAULT_CLOSE_MID_BODY:
			LoopbackServer::send_all(p_fd, head + body.substr(0, half));
			return;
		default:
			LoopbackServer::send_all(p_fd, head + body);
			return;
	}
}

void FakeMapService::wait_client_close(int p_fd, size_t p_index) {
	auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_MSEC);
	while (Clock::now() < deadline && !is_stopping()) {
		struct pollfd ready = { p_fd, POLLIN, 0 };
		if (poll(&ready, 1, SLICE_MSEC) <= 0)
			continue;
		char buffer[256];
		ssize_t n = recv(p_fd, buffer, sizeof(buffer), 0);
		// Bytes that arrive are thrown away; an end of stream, or an error other than EINTR,
		// counts as the close. If the time limit or stop() comes first, closed_by_client stays
		// false.
		if (n > 0)
			continue;
		if (n < 0 && errno == EINTR)
			continue;
		std::lock_guard<std::mutex> lock(mutex);
		requests[p_index].closed_by_client = true;
		changed.notify_all();
		return;
	}
}
