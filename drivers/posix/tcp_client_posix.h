// TCP_Client over a non-blocking POSIX socket, IPv4 only. The host name goes
// through the Resolver; poll_data moves the connection on: resolving ->
// connecting -> connected, or back to disconnected when the name cannot be
// resolved or the peer refuses.
//
// Invariant: `sock` is open only in states 2 and 3; `query` is a live
// resolver query only in state 1. Destroying the client disconnects it.
//
// Sends never raise SIGPIPE (a closed peer is an error result), and the
// blocking forms wait on the socket, giving up after
// TCP_Client::block_timeout_msec.
#pragma once

#include "os/tcp_client.h"

class TcpClientPosix : public TCP_Client {
public:
	enum State {
		STATE_DISCONNECTED = 0,
		STATE_RESOLVING = 1,
		STATE_CONNECTING = 2,
		STATE_CONNECTED = 3,
		STATE_FAILED = 4,
	};

private:
	static int live_count; // TcpClientPosix objects alive; main thread only

	int query = -1; // resolver query id, -1 none
	int state = STATE_DISCONNECTED;
	Uint16 port = 0;
	int sock = -1; // -1 none
	Uint32 address = 0; // IPv4, network byte order, as resolved

	// From state 1 with the resolved address: socket, non-blocking, connect.
	// Fails (disconnected) when any of them fails.
	Error open_socket(Uint32 p_address);
	// Waits until the socket is ready for p_events (poll) or the deadline
	// (monotonic milliseconds) has passed: 0 when ready, else the error
	// (ETIMEDOUT when the time is up).
	int wait_socket(short p_events, Uint64 p_deadline);

public:
	static TCP_Client *create_func();
	// Installs only this driver's hook.
	static void register_driver();
	static int get_live_count() { return live_count; }

	Error connect_to_host(String p_host, int p_port) override;
	int send_data(const Uint8 *p_data, int p_length, bool p_block) override;
	Error poll_data() override;
	int read(Uint8 *p_buffer, int p_size, bool p_block) override;
	void disconnect() override;
	bool is_connected() const override;
	int get_local_port() const override;

	// One of State, for diagnostics and tests.
	int get_state() const { return state; }

	TcpClientPosix();
	~TcpClientPosix() override;
};
