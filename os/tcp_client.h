// The engine's only socket interface: a polled, non-blocking client
// connection to one host and port, used by the HTTP client and by scripts.
// Host names go through the Resolver, so connecting never blocks the main
// thread; the caller drives progress by calling poll_data once per frame.
// Made through its creator hook; the caller deletes it with pool_delete.
//
// States of a connection, as a driver keeps them:
//   0 disconnected -connect_to_host-> 1 resolving -address-> 2 connecting
//   -peer accepted, seen by poll_data-> 3 connected; 4 failed (no resolver
//   slot). disconnect, and any failure on the way, lead back to 0.
#pragma once

#include "types/string/rstring.h"
#include "types/typedefs.h"

class TCP_Client {
public:
	enum {
		BLOCK_TIMEOUT_MSEC_DEFAULT = 30000,
	};
	// How long a blocking send, read or HTTP request waits for the peer
	// before it gives up, in milliseconds. Only tests change it.
	static int block_timeout_msec;

	typedef TCP_Client *(*CreateFunc)();
	static CreateFunc create_func;

	// A new, disconnected client from the static pool, or null with a report
	// when no driver is installed.
	static TCP_Client *create();

	virtual Error connect_to_host(String p_host, int p_port) = 0;
	// Bytes sent: 0 while not yet connected or when the socket takes nothing
	// now, -1 on failure (then disconnected) or when there is no connection.
	// Blocking sends all of it, or fails.
	virtual int send_data(const Uint8 *p_data, int p_length, bool p_block) = 0;
	virtual Error poll_data() = 0;
	// Bytes read into p_buffer, never more than p_size: 0 while not yet
	// connected or when nothing has arrived, -1 on failure or when there is
	// no connection. The read that finds the peer closed answers what had
	// arrived (0 when nothing had) and disconnects; the reads after it -1.
	// Blocking reads all p_size bytes unless the peer closes first.
	virtual int read(Uint8 *p_buffer, int p_size, bool p_block) = 0;
	virtual void disconnect() = 0;
	// True while resolving, and while a socket is open.
	virtual bool is_connected() const = 0;
	virtual int get_local_port() const = 0;

	virtual ~TCP_Client() {}
};
