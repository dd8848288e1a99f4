// Test support: a small stand-in for the game's map service. An HTTP/1.1
// server on 127.0.0.1, on a port the system picks, that serves one request
// per connection and closes after each reply, all on its own thread:
//
//   BASE/get_map.php?mid=N    the map stored under N (uploaded or set), else 404
//   BASE/upload_map.php       a multipart form: its "data" part is stored as a
//                             new map, answered "OK <id>\n"
//   BASE/get_listing.php      the resource "/get_listing.php" (default "return {\n}")
//   BASE/create_user.php      the resource "/create_user.php" (default "OK\n")
//   BASE/anything else        the resource of that path (query left out), else 404
//
// It records every request (request line, headers, body, decoded form
// parts) for the test to check. A fault mode changes how the replies of the
// following requests go wrong, until it is changed again.
//
// Every wait - for a client, a request, a release, the peer's close - is
// bounded in time and ends at stop(), which the destructor calls; stop()
// joins the thread. A test never hangs on its service.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ServiceFormPart {
	std::string name;
	std::string filename; // empty for a text field
	std::string content_type;
	std::string body;
};

struct ServiceRequest {
	std::string request_line; // "GET /svc/get_map.php?mid=1 HTTP/1.1"
	std::string method;
	std::string target; // path and query, as sent
	std::string path; // the target up to "?"
	std::string query; // the target after "?"
	std::vector<std::pair<std::string, std::string>> headers; // in order, as sent
	std::string body;
	std::vector<ServiceFormPart> parts; // of a multipart/form-data body
	bool closed_by_client = false; // a held connection the client closed

	// The first header of that name (letter case ignored); "" when absent.
	std::string header(const std::string &p_name) const;
	bool has_header(const std::string &p_name) const;
	// The first form part of that name; null when absent.
	const ServiceFormPart *part(const std::string &p_name) const;
};

class FakeMapService {
public:
	enum Fault {
		FAULT_NONE,
		FAULT_UNAUTHORIZED, // 401
		FAULT_NOT_FOUND, // 404
		FAULT_EMPTY_BODY, // 200 with Content-Length 0
		FAULT_SLOW_PIECES, // header, first half of the body, second half: each waits for release_piece()
		FAULT_EXTRA_BYTES, // the body, then bytes past its Content-Length
		FAULT_CLOSE_MID_BODY, // the full Content-Length, half the body, then close
		FAULT_HOLD, // no reply: waits for the client to close, and records that it did
		FAULT_RAW, // the bytes given to set_raw_reply, as they are
	};

	enum {
		WAIT_MSEC = 5000, // the longest any one wait of the service lasts
	};

	// p_base_path: the folder the service lies in ("" for the root).
	explicit FakeMapService(const std::string &p_base_path = "/svc");
	~FakeMapService();

	// 0 when the socket could not be set up.
	int get_port() const { return port; }

	void set_fault(Fault p_fault);
	void set_raw_reply(const std::string &p_bytes);
	// The body served for p_path below the base path ("/x" for BASE/x).
	void set_resource(const std::string &p_path, const std::string &p_body);
	void set_map(int p_id, const std::string &p_bytes);
	bool has_map(int p_id);
	std::string get_map(int p_id);
	// The id the next upload gets; later ones count up from it.
	void set_next_upload_id(int p_id);
	// Lets a FAULT_SLOW_PIECES reply send its next piece.
	void release_piece();

	// Waits until p_count requests have been recorded; false at the limit.
	bool wait_for_requests(size_t p_count, int p_timeout_msec = WAIT_MSEC);
	// Waits until the request of that index was answered (or given up).
	bool wait_for_done(size_t p_index, int p_timeout_msec = WAIT_MSEC);
	std::vector<ServiceRequest> get_requests();
	// A copy of request p_index; an empty request when there is none.
	ServiceRequest get_request(size_t p_index);

	// Ends every wait, closes the connection in hand and joins the thread.
	void stop();

private:
	std::string base_path;
	int listen_fd = -1;
	int port = 0;
	std::thread thread;

	std::mutex mutex;
	std::condition_variable changed;
	bool stopping = false;
	Fault fault = FAULT_NONE;
	std::string raw_reply;
	std::map<std::string, std::string> resources;
	std::map<int, std::string> maps;
	int next_upload_id = 123;
	int pieces_released = 0;
	std::vector<ServiceRequest> requests;
	size_t done_count = 0; // requests answered or given up

	void run();
	void serve(int p_fd);
	// The reply's status line and body for a request, by path.
	void answer(const ServiceRequest &p_request, int &r_code, std::string &r_body);
	void send_reply(int p_fd, Fault p_fault, int p_code, const std::string &p_body);
	bool wait_piece(int p_count);
	void wait_client_close(int p_fd, size_t p_index);
	bool is_stopping();
	// Reads into r_got until p_done holds; false when the peer closed, at
	// stop or at the time limit first.
	bool read_until(int p_fd, std::string &r_got, const std::function<bool()> &p_done);
};
