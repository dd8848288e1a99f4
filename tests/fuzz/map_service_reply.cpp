// The map-service client's reading of replies: the body gathered by poll
// into the response buffer, the text and upload id made from it, and the
// blocking user creation, all fed by a peer that sends the input as the
// service's reply.
//
// The first byte says how many bytes each read may give at most (0: all
// that are left), the second which request is made; the rest is the reply.
// The request must settle in a bounded number of polls, a complete body
// must be exactly as long as the reply said, and nothing may grow past the
// input: whatever length a reply claims, the memory the client holds stays
// within a small multiple of the bytes it was sent.
#include <cmath>

#include "game/map_server.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/input_peer.h"

using Corvelle::MapServer;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	TCP_Client::create_func = InputPeer::create;
	return 0;
}

static void check_progress(const MapServer &p_server) {
	float progress = p_server.get_progress();
	FUZZ_CHECK(std::isfinite(progress) && progress >= 0.0f && progress <= 1.0f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size < 2)
		return 0;
	PoolBalance balance;
	const int dynamic_before = Memory::get_dynamic_mem_usage();
	InputPeer::serve(p_data + 2, p_size - 2, p_data[0]);
	size_t reply_size = p_size - 2;
	MapServer server("127.0.0.1", 80, "user", "pass");

	switch (p_data[1] % 3) {
		case 0:
		case 1: {
			FUZZ_CHECK((p_data[1] % 3 == 0 ? server.request_map(7) : server.request_get("/x")) == OK);
			// Every poll takes what the peer hands out, and it hands out at
			// least one byte a read until it closes.
			for (size_t i = 0; i <= reply_size + 2 && server.get_status() == MapServer::STATUS_IN_PROGRESS; i++) {
				Error err = server.poll();
				FUZZ_CHECK(err == OK || err == FAILED || err == ERR_UNAUTHORIZED);
				check_progress(server);
				if (err == ERR_UNAUTHORIZED)
					break;
			}
			// The body buffer at most doubles what came, from a first
			// block of 4 KiB; the rest is the client's own few blocks.
			FUZZ_CHECK(Memory::get_dynamic_mem_usage() - dynamic_before <= 2 * int(reply_size) + 64 * 1024);
			int status = server.get_status();
			FUZZ_CHECK(status != MapServer::STATUS_NONE);
			if (status == MapServer::STATUS_READY) {
				DVector<Uint8> body = server.get_request_response_vector();
				FUZZ_CHECK(body.size() == server.get_request_size());
				FUZZ_CHECK(size_t(body.size()) <= reply_size);
				FUZZ_CHECK(server.get_request_response().length() == body.size());
				server.get_last_upload_id();
				// Polling a finished request changes nothing.
				FUZZ_CHECK(server.poll() == OK && server.get_status() == MapServer::STATUS_READY);
			}
			break;
		}
		case 2: {
			// The answer is a short text, whatever length the reply claims.
			String answer = server.create_user("user", "pass", "mail", 1);
			FUZZ_CHECK(size_t(answer.length()) <= reply_size || answer == "ERR_UNAUTHORIZED");
			FUZZ_CHECK(answer.length() <= 64 * 1024);
			FUZZ_CHECK(server.get_status() == MapServer::STATUS_NONE);
			break;
		}
	}
	server.clear();
	FUZZ_CHECK(server.get_status() == MapServer::STATUS_NONE);
	FUZZ_CHECK(server.get_request_size() == -1);
	return 0;
}
