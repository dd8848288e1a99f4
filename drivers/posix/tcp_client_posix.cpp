#include "drivers/posix/tcp_client_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "os/memory.h"
#include "os/resolver.h"

int TcpClientPosix::live_count = 0;

static Uint64 monotonic_msec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return Uint64(ts.tv_sec) * 1000u + Uint64(ts.tv_nsec) / 1000000u;
}

static Uint64 deadline_msec() {
	int limit = TCP_Client::block_timeout_msec;
	return monotonic_msec() + Uint64(limit > 0 ? limit : 0);
}

// The system's text for a failed call, on standard error after its prefix.
static void print_system_error(const char *p_prefix, int p_errno) {
	fprintf(stderr, "%s%s\n", p_prefix, strerror(p_errno));
}

TCP_Client *TcpClientPosix::create_func() {
	return pool_new(TcpClientPosix);
}

void TcpClientPosix::register_driver() {
	TCP_Client::create_func = create_func;
}

TcpClientPosix::TcpClientPosix() {
	live_count++;
}

TcpClientPosix::~TcpClientPosix() {
	live_count--;
	// Owners delete a client without disconnecting it first (the HTTP client
	// does): the socket and any resolver slot go with the object.
	disconnect();
}

Error TcpClientPosix::connect_to_host(String p_host, int p_port) {
	printf("Connecting to host %s:%d\n", p_host.ascii().get_data(), p_port);
	if (is_connected()) {
		REPORT("Trying to connect when already connected!\n");
		return FAILED;
	}
	// The port is kept in 16 bits: a larger one would quietly name another.
	FAIL_IF_V(p_port<1 || p_port>65535, ERR_INVALID_PARAMETER);
	Resolver *resolver = Resolver::get_singleton();
	FAIL_IF_V(!resolver, FAILED);

	state = STATE_RESOLVING;
	sock = -1;
	query = resolver->resolve_hostname_queue_item(p_host);
	if (query == -1) {
		state = STATE_FAILED;
		return FAILED;
	}
	port = Uint16(p_port);
	// A name the resolver has cached connects in this very call.
	return poll_data() != OK ? FAILED : OK;
}

Error TcpClientPosix::open_socket(Uint32 p_address) {
	if (p_address == 0) {
		disconnect();
		return FAILED;
	}
	sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
	if (sock < 0) {
		sock = -1;
		REPORT("Socket creation failed!");
		disconnect();
		return FAILED;
	}
	int flags = fcntl(sock, F_GETFL, 0);
	if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
		print_system_error("setting non-block mode: ", errno);
		disconnect();
		return FAILED;
	}
	address = p_address;
	struct sockaddr_in to;
	memset(&to, 0, sizeof(to));
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	to.sin_addr.s_addr = address;
	if (::connect(sock, reinterpret_cast<struct sockaddr *>(&to), sizeof(to)) != 0 && errno != EINPROGRESS) {
		REPORT("Connection to remote host failed!");
		disconnect();
		return FAILED;
	}
	state = STATE_CONNECTING;
	return OK;
}

Error TcpClientPosix::poll_data() {
	switch (state) {
		case STATE_DISCONNECTED:
		case STATE_FAILED:
			return FAILED;

		case STATE_RESOLVING: {
			Resolver *resolver = Resolver::get_singleton();
			int status = resolver ? resolver->get_hostname_status(query) : int(Resolver::STATUS_ERROR);
			if (status == Resolver::STATUS_WAITING)
				return OK;
			if (status != Resolver::STATUS_DONE) {
				disconnect();
				return FAILED;
			}
			Uint32 ip = resolver->get_hostname_resolved(query);
			query = -1;
			return open_socket(ip);
		}

		case STATE_CONNECTING: {
			// A refused or unreachable peer leaves its error on the socket;
			// asking connect again would otherwise wait in this state forever.
			int pending = 0;
			socklen_t len = sizeof(pending);
			if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending != 0) {
				REPORT("Connection to remote host failed!");
				disconnect();
				return FAILED;
			}
			struct sockaddr_in to;
			memset(&to, 0, sizeof(to));
			to.sin_family = AF_INET;
			to.sin_port = htons(port);
			to.sin_addr.s_addr = address;
			// Once the handshake is done, Linux answers 0 or EISCONN.
			if (::connect(sock, reinterpret_cast<struct sockaddr *>(&to), sizeof(to)) == 0 || errno == EISCONN) {
				state = STATE_CONNECTED;
				return OK;
			}
			if (errno == EALREADY || errno == EINPROGRESS || errno == EINTR)
				return OK;
			REPORT("Connection to remote host failed!");
			disconnect();
			return FAILED;
		}

		case STATE_CONNECTED:
			if (sock == -1) {
				REPORT("Trying to poll when not connected!\n");
				return FAILED;
			}
			return OK;
	}
	return FAILED;
}

int TcpClientPosix::wait_socket(short p_events, Uint64 p_deadline) {
	for (;;) {
		Uint64 now = monotonic_msec();
		if (now >= p_deadline)
			return ETIMEDOUT;
		Uint64 left = p_deadline - now;
		struct pollfd ready = { sock, p_events, 0 };
		int r = ::poll(&ready, 1, left > INT_MAX ? INT_MAX : int(left));
		// An error or hang-up counts as ready: the next call reports it.
		if (r > 0)
			return 0;
		if (r < 0 && errno != EINTR)
			return errno;
	}
}

int TcpClientPosix::send_data(const Uint8 *p_data, int p_length, bool p_block) {
	switch (state) {
		case STATE_DISCONNECTED:
		case STATE_FAILED:
			return -1;
		case STATE_RESOLVING:
		case STATE_CONNECTING:
			return 0;
	}
	if (sock == -1)
		return -1;
	// The kernel would take a negative count as a huge one and send whatever
	// memory follows the caller's bytes.
	FAIL_IF_V(p_length<0, -1);
	if (p_length == 0)
		return 0;
	FAIL_IF_V(!p_data, -1);

	Uint64 deadline = p_block ? deadline_msec() : 0;
	int total = 0;
	while (total < p_length) {
		// MSG_NOSIGNAL: a closed peer is an error here, not a SIGPIPE.
		ssize_t n = ::send(sock, p_data + total, size_t(p_length - total), MSG_NOSIGNAL);
		if (n >= 0) {
			total += int(n);
			if (!p_block)
				return total;
			continue;
		}
		int error = errno;
		if (error == EINTR)
			continue;
		if (error == EAGAIN || error == EWOULDBLOCK) {
			if (!p_block)
				return 0;
			error = wait_socket(POLLOUT, deadline);
			if (error == 0)
				continue;
		}
		print_system_error("shit?: ", error);
		disconnect();
		return -1;
	}
	return p_length;
}

int TcpClientPosix::read(Uint8 *p_buffer, int p_size, bool p_block) {
	switch (state) {
		case STATE_DISCONNECTED:
		case STATE_FAILED:
			return -1;
		case STATE_RESOLVING:
		case STATE_CONNECTING:
			return 0;
	}
	if (sock == -1) {
		REPORT("Trying to poll when not connected!\n");
		return -1;
	}
	if (p_size <= 0)
		return 0;
	FAIL_IF_V(!p_buffer, -1);

	Uint64 deadline = p_block ? deadline_msec() : 0;
	int total = 0;
	while (total < p_size) {
		ssize_t n = recv(sock, p_buffer + total, size_t(p_size - total), 0);
		if (n > 0) {
			total += int(n);
			continue;
		}
		if (n == 0) {
			// The peer closed: hand out what came, and -1 from now on.
			disconnect();
			return total;
		}
		int error = errno;
		if (error == EINTR)
			continue;
		if (error == EAGAIN || error == EWOULDBLOCK) {
			if (!p_block)
				return total;
			if (wait_socket(POLLIN, deadline) == 0)
				continue;
			// Given up: the bytes read so far are lost to the caller, so the
			// stream can no longer be followed.
			REPORT("Error reading");
			disconnect();
			return -1;
		}
		REPORT("Error reading");
		return -1;
	}
	return total;
}

void TcpClientPosix::disconnect() {
	if (sock != -1) {
		close(sock);
		sock = -1;
	}
	if (query != -1 && state == STATE_RESOLVING) {
		Resolver *resolver = Resolver::get_singleton();
		if (resolver)
			resolver->erase_query(query);
	}
	query = -1;
	state = STATE_DISCONNECTED;
}

bool TcpClientPosix::is_connected() const {
	switch (state) {
		case STATE_DISCONNECTED:
		case STATE_FAILED:
			return false;
		case STATE_RESOLVING:
			return true;
	}
	return sock != -1;
}

int TcpClientPosix::get_local_port() const {
	if (sock == -1)
		return 0;
	struct sockaddr_in local;
	socklen_t len = sizeof(local);
	if (getsockname(sock, reinterpret_cast<struct sockaddr *>(&local), &len) != 0)
		return 0;
	return ntohs(local.sin_port);
}
