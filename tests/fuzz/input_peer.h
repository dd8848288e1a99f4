// A TCP_Client double for the targets that read replies: it hands out the
// fuzz input as what the server sent. The connection always opens and takes
// every byte sent; reads give at most `piece` bytes at a time (so replies
// arrive in pieces of every size), and once the input is used up the peer
// has closed: reads and polls fail from then on. The peer never answers
// "nothing yet", so a reader driven by it ends in a bounded number of calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "os/memory.h"
#include "os/tcp_client.h"

class InputPeer : public TCP_Client {
public:
	static inline const Uint8 *data = nullptr;
	static inline size_t size = 0;
	static inline size_t pos = 0;
	static inline size_t piece = 0;
	static inline bool closed = false;

	// The next connections read p_data, at most p_piece bytes a read (0: all).
	static void serve(const Uint8 *p_data, size_t p_size, size_t p_piece) {
		data = p_data;
		size = p_size;
		pos = 0;
		piece = p_piece ? p_piece : p_size;
		closed = false;
	}

	Error connect_to_host(String p_host, int p_port) override { return OK; }
	int send_data(const Uint8 *p_data, int p_length, bool p_block) override { return closed ? -1 : p_length; }
	Error poll_data() override { return closed ? FAILED : OK; }
	int read(Uint8 *p_buffer, int p_size, bool p_block) override {
		if (pos >= size) {
			closed = true;
			return -1;
		}
		size_t n = std::min(std::min(size_t(p_size), size - pos), piece);
		memcpy(p_buffer, data + pos, n);
		pos += n;
		return int(n);
	}
	void disconnect() override { closed = true; }
	bool is_connected() const override { return !closed; }
	int get_local_port() const override { return 1; }

	static TCP_Client *create() { return pool_new(InputPeer); }
};
