// Test support: a TCP server on 127.0.0.1 with an ephemeral port, inside the
// test process. It accepts one connection on its own thread and runs the
// test's script on it. Every wait is bounded, and release() (or the
// destructor) cuts any wait short, so a test never hangs on its server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A socket bound to 127.0.0.1 on a port the system picks, not yet
// listening; its port in r_port. -1 when it cannot be had.
int bind_loopback(int &r_port);
// Waits up to p_wait_msec for bytes on p_fd and appends what came to r_got;
// false once the peer has closed or the read failed.
bool receive_some(int p_fd, std::string &r_got, int p_wait_msec = 50);

class LoopbackServer {
public:
	// Runs on the server thread with the accepted connection; the server
	// closes the connection when the script returns.
	typedef std::function<void(LoopbackServer &p_server, int p_fd)> Script;

	explicit LoopbackServer(Script p_script);
	~LoopbackServer();

	int get_port() const { return port; }

	// Reads until p_end has arrived, the peer closed, release() or the time
	// limit; returns everything read.
	std::string read_until(int p_fd, const std::string &p_end, int p_timeout_msec = 5000);
	// A request: the header up to its blank line, then as many body bytes
	// as its Content-Length names.
	std::string read_request(int p_fd);
	static bool send_all(int p_fd, const std::string &p_bytes);

	// Blocks the script until release() or the time limit; true if released.
	bool wait_release(int p_timeout_msec = 10000);
	void release();

	// What the script keeps for the test to check (the request it read).
	void set_received(const std::string &p_bytes);
	// Waits (bounded) for the script to end, then what it kept.
	std::string get_received(int p_timeout_msec = 5000);

private:
	int listen_fd = -1;
	int port = 0;
	std::thread thread;
	std::mutex mutex;
	std::condition_variable changed;
	bool released = false;
	bool done = false;
	std::string received;

	void run(Script p_script);
	bool is_released();
};

// A port on 127.0.0.1 that is bound but never listens, so connecting to it
// is refused, and no other program can take it while the test runs.
class RefusingPort {
	int fd = -1;
	int port = 0;

public:
	int get_port() const { return port; }
	RefusingPort();
	~RefusingPort();
};
