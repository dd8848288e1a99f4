/*
 * Plays the server side of a TCP exchange for a test: the constructor binds and listens, then a
 * thread accepts one client and hands its socket to the script. The script's results reach the
 * test through set_received and get_received. One mutex guards released, done and received, and
 * one condition variable announces the first two. A poll on a socket can't see that variable, so
 * reads wait in short slices and check released in between.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

int bind_loopback(int &r_port) {
	int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	struct sockaddr_in address;
	memset(&address, 0, sizeof(address));
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets bind choose a free port, which getsockname then reads back.
	address.sin_port = 0;
	socklen_t len = sizeof(address);
	if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
			getsockname(fd, reinterpret_cast<sockaddr *>(&address), &len) != 0) {
		close(fd);
		return -1;
	}
	r_port = ntohs(address.sin_port);
	return fd;
}

bool receive_some(int p_fd, std::string &r_got, int p_wait_msec) {
	struct pollfd ready = { p_fd, POLLIN, 0 };
	// A wait that ends without bytes also returns true, so a calling loop needs its own time
	// limit.
	if (poll(&ready, 1, p_wait_msec) <= 0)
		return true;
	char buffer[4096];
	ssize_t n = recv(p_fd, buffer, sizeof(buffer), 0);
	if (n <= 0)
		return false;
	r_got.append(buffer, size_t(n));
	return true;
}

LoopbackServer::LoopbackServer(Script p_script) {
	listen_fd = bind_loopback(port);
	if (listen_fd < 0 || listen(listen_fd, 4) != 0) {
		port = 0;
		return;
	}
	thread = std::thread(&LoopbackServer::run, this, p_script);
}

LoopbackServer::~LoopbackServer() {
	// release() comes first, or join could wait for a script still blocked in wait_release. The
	// listening socket closes only once the thread that polls it has ended.
	release();
	if (thread.joinable())
		thread.join();
	if (listen_fd >= 0)
		close(listen_fd);
}

bool LoopbackServer::is_released() {
	std::lock_guard<std::mutex> lock(mutex);
	return released;
}

void LoopbackServer::run(Script p_script) {
	// Waits for the client in short slices, so release() ends the wait.
	int fd = -1;
	// 200 slices of 50 ms give the client about 10 seconds.
	for (int slice = 0; slice < 200 && fd < 0 && !is_released(); slice++) {
		struct pollfd ready = { listen_fd, POLLIN, 0 };
		if (poll(&ready, 1, 50) > 0)
			fd = accept(listen_fd, nullptr, nullptr);
	}
	if (fd >= 0) {
		if (p_script)
			p_script(*this, fd);
		close(fd);
	}
	// Set even when no client came, so get_received need not wait out its limit.
	std::lock_guard<std::mutex> lock(mutex);
	done = true;
	changed.notify_all();
}

std::string LoopbackServer::read_until(int p_fd, const std::string &p_end, int p_timeout_msec) {
	std::string got;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_timeout_msec);
	while (got.find(p_end) == std::string::npos && std::chrono::steady_clock::now() < deadline && !is_released()) {
		if (!receive_some(p_fd, got))
			break;
	}
	return got;
}

std::string LoopbackServer::read_request(int p_fd) {
	std::string got = read_until(p_fd, "\r\n\r\n");
	size_t header_end = got.find("\r\n\r\n");
	if (header_end == std::string::npos)
		return got;
	size_t body_from = header_end + 4;
	size_t field = got.find("Content-Length: ");
	if (field == std::string::npos || field > header_end)
		return got;
	// The number starts after the 16 characters of the field name, colon and space. With the blank
	// line found at 60 and a length of 10, reading goes on until 74 bytes are in.
	size_t length = strtoul(got.c_str() + field + 16, nullptr, 10);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (got.size() < body_from + length && std::chrono::steady_clock::now() < deadline && !is_released()) {
		if (!receive_some(p_fd, got))
			break;
	}
	return got;
}

bool LoopbackServer::send_all(int p_fd, const std::string &p_bytes) {
	size_t at = 0;
	while (at < p_bytes.size()) {
		// MSG_NOSIGNAL turns a closed peer into an error return; SIGPIPE would by default end the
		// test process.
		ssize_t n = send(p_fd, p_bytes.data() + at, p_bytes.size() - at, MSG_NOSIGNAL);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return false;
		at += size_t(n);
	}
	return true;
}

bool LoopbackServer::wait_release(int p_timeout_msec) {
	std::unique_lock<std::mutex> lock(mutex);
	return changed.wait_for(lock, std::chrono::milliseconds(p_timeout_msec), [this] { return released; });
}

void LoopbackServer::release() {
	std::lock_guard<std::mutex> lock(mutex);
	released = true;
	changed.notify_all();
}

void LoopbackServer::set_received(const std::string &p_bytes) {
	std::lock_guard<std::mutex> lock(mutex);
	received = p_bytes;
}

std::string LoopbackServer::get_received(int p_timeout_msec) {
	std::unique_lock<std::mutex> lock(mutex);
	changed.wait_for(lock, std::chrono::milliseconds(p_timeout_msec), [this] { return done; });
	return received;
}

RefusingPort::RefusingPort() {
	fd = bind_loopback(port);
}

RefusingPort::~RefusingPort() {
	if (fd >= 0)
		close(fd);
}
