// The HTTP client's reader of replies: the status line, the header lines
// and the body, as a server (or anything pretending to be one) sends them.
//
// The peer is a TCP_Client double that hands out the input: its first byte
// says how many bytes each read may give at most (0: all that are left), so
// the header and the body arrive in pieces of every size; once the bytes are
// used up the peer has closed. The client must settle in a bounded number
// of polls, never hand out more body than it was asked for or than the
// header promised, and keep its counts sane.
#include <cmath>
#include <cstring>

#include "os/http_client.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/input_peer.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	TCP_Client::create_func = InputPeer::create;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0)
		return 0;
	PoolBalance balance;
	InputPeer::serve(p_data + 1, p_size - 1, p_data[0]);

	HTTPClient client;
	FUZZ_CHECK(client.connect("127.0.0.1", 80) == OK);
	FUZZ_CHECK(client.get("/file", 100, 199) == OK);
	// One byte a read at worst: every poll reads what has come.
	for (size_t i = 0; i <= p_size + 2; i++) {
		Error err = client.poll();
		int status = client.get_status();
		FUZZ_CHECK(err == OK || InputPeer::closed);
		if (status == HTTPClient::STATUS_DATA_READY || status == HTTPClient::STATUS_ERROR)
			break;
	}
	int status = client.get_status();
	FUZZ_CHECK(status == HTTPClient::STATUS_DATA_READY || status == HTTPClient::STATUS_ERROR);
	FUZZ_CHECK(std::isfinite(client.get_progress(0.1f, 0.9f)));

	if (status == HTTPClient::STATUS_DATA_READY) {
		int http_status = client.get_http_status();
		FUZZ_CHECK(http_status == 200 || http_status == 206);
		FUZZ_CHECK(client.data_left() >= 0 && client.get_total_file_size() >= 0);
		// The body in reads of 1 to 60 bytes, each checked against the
		// guard bytes behind what was asked for. The peer never answers
		// "nothing yet", so every read takes bytes or ends the body.
		Uint8 buffer[64];
		for (size_t i = 0; i <= p_size; i++) {
			int ask = int(i % 60) + 1;
			memset(buffer, 0xA5, sizeof(buffer));
			int n = client.get_data(buffer, ask);
			if (n < 0)
				break;
			FUZZ_CHECK(n <= ask);
			for (int k = ask; k < int(sizeof(buffer)); k++)
				FUZZ_CHECK(buffer[k] == 0xA5);
		}
		FUZZ_CHECK(std::isfinite(client.get_progress(0.1f, 0.9f)));
	}
	client.close();
	FUZZ_CHECK(client.get_status() == HTTPClient::STATUS_NONE);
	return 0;
}
