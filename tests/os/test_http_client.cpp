/*
 * Drives the HTTP client over loopback sockets and checks both the bytes it sends and how it
 * handles what comes back. A test gives a LoopbackServer a script, connects the client to the
 * server's port, issues a get or a post, and polls until the status is DATA_READY or ERROR before
 * it reads the body. The server keeps the request it read for later comparison, while
 * ReportRecorder and captured stdout hold what the client reported and printed. The TCP driver
 * hook and the blocking timeout are static members of TCP_Client, so the fixture sets them up and
 * puts them back around each test. The multipart post tests build on the same fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "drivers/posix/tcp_client_posix.h"
#include "os/http_client.h"
#include "os/resolver.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

// What the server does once it has read the request.
enum Then {
	THEN_HOLD, // keep the connection open until released
	THEN_CLOSE, // close at once
};

// A server that reads one request, keeps it for the test, sends `reply`
// and then holds or closes the connection.
LoopbackServer::Script replying(const std::string &p_reply, Then p_then = THEN_HOLD) {
	// Both parameters are captured by value, because the script runs after this function has
	// returned and a temporary string passed in would be gone by then.
	return [p_reply, p_then](LoopbackServer &p_server, int p_fd) {
		p_server.set_received(p_server.read_request(p_fd));
		LoopbackServer::send_all(p_fd, p_reply);
		// Holding the connection keeps the client from seeing an end of stream, so a test can tell
		// "nothing more has come" from "the peer has closed".
		if (p_then == THEN_HOLD)
			p_server.wait_release();
	};
}

// The HTTP client over the POSIX TCP driver, with a resolver that answers
// in the call (IP literals and "localhost" only).
class HttpClient : public PoolTest {
protected:
	Resolver *resolver = nullptr;
	// Owned by the fixture. Tests that need a fresh client per case delete this one and store a
	// new one here, and TearDown deletes whichever is current.
	HTTPClient *http = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		// The driver has to be registered before the client is built: the HTTPClient constructor
		// already asks for a TCP client and reports a failure when create_func is null.
		TcpClientPosix::register_driver();
		resolver = pool_new(Resolver);
		http = pool_new(HTTPClient);
	}
	void TearDown() override {
		pool_delete(http);
		pool_delete(resolver);
		// These are statics shared by the whole test program. Without the reset, a shortened
		// timeout such as the 300 of the silent server test would carry over into later tests.
		TCP_Client::create_func = nullptr;
		TCP_Client::block_timeout_msec = TCP_Client::BLOCK_TIMEOUT_MSEC_DEFAULT;
		PoolTest::TearDown();
	}

	// Polls until the reply header is in or the request failed (bounded).
	int poll_until_settled() {
		// 5000 rounds with a sleep of at least 1 ms each give the exchange about five seconds or
		// more. The status is looked at before each poll, so a request that has already settled is
		// not polled again.
		for (int i = 0; i < 5000; i++) {
			int status = http->get_status();
			if (status == HTTPClient::STATUS_DATA_READY || status == HTTPClient::STATUS_ERROR)
				return status;
			http->poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// When the time is up this returns the unfinished status, so the caller's comparison fails
		// instead of the test hanging.
		return http->get_status();
	}

	// Reads body bytes without blocking until p_count have come or -1.
	std::string read_body(int p_count, int p_chunk = 256) {
		std::string got;
		// The size is checked between reads only, so the result can be longer than p_count when
		// the last read brings more. p_chunk must not exceed 256, the size of the buffer below.
		for (int i = 0; i < 5000 && int(got.size()) < p_count; i++) {
			Uint8 buffer[256];
			int n = http->get_data(buffer, p_chunk);
			if (n < 0)
				break;
			got.append(reinterpret_cast<char *>(buffer), size_t(n));
			// Zero means that nothing has arrived yet, not that the body is over, so the loop
			// waits a little and tries again. Only a negative count ends it early.
			if (n == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return got;
	}

	// Leaves the client in STATUS_SENDING: get prepares the request, and later polls send it. A
	// failed ASSERT returns from this helper only, so the calling test still runs on.
	void get_from(LoopbackServer &p_server, const char *p_url = "/file") {
		ASSERT_EQ(http->connect("127.0.0.1", p_server.get_port()), OK);
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);
		ASSERT_EQ(http->get(p_url), OK);
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_SENDING);
	}
};

// Content-Length equals the length of "hello", so a client that has read the whole body has
// data_left at 0.
const char *const OK_HELLO = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";

} // namespace

TEST_F(HttpClient, GetsABody) {
	LoopbackServer server(replying(OK_HELLO));
	get_from(server);
	ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(http->get_http_status(), 200);
	EXPECT_EQ(http->get_total_file_size(), 5);
	EXPECT_EQ(http->data_left(), 5);
	EXPECT_EQ(read_body(5), "hello");
	EXPECT_EQ(http->data_left(), 0);
	// With nothing left to read the fraction is 5/5, so the result is the base plus the whole
	// span: 0.25 + 0.75 * 1 = 1.
	EXPECT_FLOAT_EQ(http->get_progress(0.25f, 0.75f), 1.0f);

	http->close();
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_NONE);
	// close also clears the HTTP code of the previous reply, so the 200 seen above does not
	// linger.
	EXPECT_EQ(http->get_http_status(), 0);
}

TEST_F(HttpClient, RequestText) {
	struct Case {
		const char *host;
		// A Range line is expected only when from is not negative and to is greater than from:
		// 100-199 and 0-1 produce one, while 100-100, 100-50 and -1 to 10 ask for the whole file.
		int from, to;
		const char *user, *pass;
		std::string want;
	};
	// The Connection line closes every expected request, except that an Authorization line follows
	// it when a user name is given. The cases then add two more line ends, so each request
	// finishes with three in a row.
	const std::string tail = "Connection: close\r\n";
	const Case cases[] = {
		{ "127.0.0.1", -1, -1, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "\r\n\r\n" },
		{ "localhost", -1, -1, "", "", "GET /file HTTP/1.1\r\nHost: localhost\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", 100, 199, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=100-199\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", 0, 1, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-1\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", 100, 100, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", 100, 50, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", -1, 10, "", "", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "\r\n\r\n" },
		{ "127.0.0.1", -1, -1, "user", "pass", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "Authorization: Basic dXNlcjpwYXNz\r\n\r\n\r\n" },
		// A password alone sends nothing.
		{ "127.0.0.1", -1, -1, "", "pass", "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n" + tail + "\r\n\r\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		LoopbackServer server([](LoopbackServer &p_server, int p_fd) {
			// The request ends in three line ends: read up to the last one.
			p_server.set_received(p_server.read_until(p_fd, "\r\n\r\n\r\n"));
			LoopbackServer::send_all(p_fd, OK_HELLO);
		});
		// The credentials go in through the constructor here, so each case builds its own client
		// and the fixture's client stays idle.
		HTTPClient client(c.user, c.pass);
		ASSERT_EQ(client.connect(c.host, server.get_port()), OK);
		ASSERT_EQ(client.get("/file", c.from, c.to), OK);
		// This relies on the order of the status values: whatever is below STATUS_DATA_READY
		// counts as still in progress.
		for (int i = 0; i < 5000 && client.get_status() < HTTPClient::STATUS_DATA_READY; i++) {
			client.poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		EXPECT_EQ(client.get_status(), HTTPClient::STATUS_DATA_READY);
		EXPECT_EQ(server.get_received(), c.want);
	}
}

TEST_F(HttpClient, CredentialsSetLaterAreSent) {
	LoopbackServer server(replying(OK_HELLO, THEN_CLOSE));
	// The credentials must be in place before get_from, since get is what puts the request
	// together.
	http->set_username_password("user", "pass");
	get_from(server);
	ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	// The line ends on both sides of the search text make sure that the credentials form a header
	// line of their own.
	EXPECT_NE(server.get_received().find("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos);
}

TEST_F(HttpClient, ReplyHeaders) {
	struct Case {
		std::string reply;
		// total_size and data_left come from different headers. For "bytes 100-199/5000" with a
		// length of 100, the total is the 5000 after the slash and data_left is 100. A total of
		// "*" gives 0, and without a Content-Range the length serves as both. For rows that end in
		// ERROR these two columns are not compared.
		int status, http_status, total_size, data_left;
	};
	const int READY = HTTPClient::STATUS_DATA_READY, ERROR = HTTPClient::STATUS_ERROR;
	// The rows cover header names in any case, blanks and tabs around a value, and the limits of a
	// 32-bit int: 2147483647 is accepted and 2147483648 refused. The header ends at the first
	// blank line, so a Content-Length that comes after it does not count.
	const Case cases[] = {
		{ "HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 100-199/5000\r\ncontent-length: 100\r\n\r\n", READY, 206, 5000, 100 },
		{ "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/*\r\nContent-Length: 10\r\n\r\n", READY, 206, 0, 10 },
		{ "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 7\r\n\r\n", READY, 200, 7, 7 },
		{ "HTTP/1.1 200 OK\r\nContent-Length:100\r\n\r\n", READY, 200, 100, 100 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: \t42 \t\r\n\r\n", READY, 200, 42, 42 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", READY, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nContent-Length: 3\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", ERROR, 404, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nno colon here\r\nContent-Length: 1\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", READY, 200, 2147483647, 2147483647 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", ERROR, 200, 0, 0 },
		{ "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-9/abc\r\nContent-Length: 10\r\n\r\n", ERROR, 206, 0, 10 },
		{ "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-9/99999999999\r\nContent-Length: 10\r\n\r\n", ERROR, 206, 0, 10 },
		{ "SMTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n", ERROR, 0, 0, 0 },
		{ std::string("\x01\xff garbage\r\n\r\n"), ERROR, 0, 0, 0 },
		{ "\r\n\r\n", ERROR, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		LoopbackServer server(replying(c.reply));
		HTTPClient client;
		ASSERT_EQ(client.connect("127.0.0.1", server.get_port()), OK);
		ASSERT_EQ(client.get("/"), OK);
		// Created after connect and get, so it holds only what polling reports.
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		// The connection never fails: every poll returns OK, the one that
		// refuses the reply included, and the status tells the outcome.
		std::vector<Error> results;
		for (int i = 0; i < 5000 && client.get_status() < HTTPClient::STATUS_DATA_READY; i++) {
			Error err = client.poll();
			// Only failures are collected, so an empty vector afterwards means that each poll
			// returned OK.
			if (err != OK)
				results.push_back(err);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(results, std::vector<Error>());
		EXPECT_EQ(client.get_status(), c.status);
		EXPECT_EQ(client.get_http_status(), c.http_status);
		// A total size of 0, as with "Content-Length: 0", must not turn the fraction into a
		// division by zero and yield NaN or infinity.
		EXPECT_TRUE(std::isfinite(client.get_progress(0.1f, 0.9f)));
		// The 404 row enters neither branch: its status and HTTP code are checked above, but not
		// how many reports it makes.
		if (c.status == READY) {
			EXPECT_EQ(client.get_total_file_size(), c.total_size);
			EXPECT_EQ(client.data_left(), c.data_left);
			EXPECT_TRUE(recorder.messages().empty());
		} else if (c.http_status == 200 || c.http_status == 206 || c.http_status == 0) {
			// Every refusal of a reply the client cannot use is reported.
			EXPECT_EQ(recorder.count(), 1u);
		}
	}
}

TEST_F(HttpClient, ProgressOfARangedDownload) {
	// 60 of the promised 100 bytes are sent and the connection is then held open, so the client
	// stays in the middle of the body without seeing a close.
	LoopbackServer server(replying("HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 100-199/5000\r\ncontent-length: 100\r\n\r\n" + std::string(60, 'x')));
	get_from(server);
	EXPECT_FLOAT_EQ(http->get_progress(0.1f, 0.9f), 0.0f); // nothing sent yet
	ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	// Progress is measured against the whole file: 5000 in total less the 100 still to come makes
	// 4900, so 0.1 + 0.9 * 0.98 = 0.982.
	EXPECT_FLOAT_EQ(http->get_progress(0.1f, 0.9f), 0.1f + 0.9f * 4900.0f / 5000.0f);
	EXPECT_EQ(read_body(60).size(), 60u);
	EXPECT_EQ(http->data_left(), 40);
	// After 60 bytes 40 are left, which makes 4960 of 5000 and 0.1 + 0.9 * 0.992 = 0.9928.
	EXPECT_FLOAT_EQ(http->get_progress(0.1f, 0.9f), 0.1f + 0.9f * 4960.0f / 5000.0f);
	// Nothing more has come: no bytes, no error.
	Uint8 buffer[8];
	EXPECT_EQ(http->get_data(buffer, 8), 0);
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_DATA_READY);
}

TEST_F(HttpClient, GetDataNeverHandsOutMoreThanAsked) {
	// The server sends more than its length says.
	LoopbackServer server(replying("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n0123456789", THEN_CLOSE));
	get_from(server);
	ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	server.get_received(); // all sent and closed
	Uint8 buffer[16];
	// The filler shows how far get_data wrote: after a read of 3 the fourth byte must still be
	// '#'.
	memset(buffer, '#', sizeof(buffer));
	EXPECT_EQ(http->get_data(buffer, 3), 3);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "012#");
	// Any count from 0 to 8 passes here. What matters is that buffer[8], the first byte beyond the
	// 8 asked for, is left alone.
	int n = http->get_data(buffer, 8);
	EXPECT_GE(n, 0);
	EXPECT_LE(n, 8);
	EXPECT_EQ(buffer[8], '#');
}

TEST_F(HttpClient, GetDataOutsideAReplyIsRefused) {
	ReportRecorder recorder;
	Uint8 buffer[4];
	EXPECT_EQ(http->get_data(buffer, 4), -1);
	EXPECT_EQ(http->data_left(), -1);
	EXPECT_EQ(http->get_total_file_size(), -1);
	// One identical report for each of the three calls above, because get_data, data_left and
	// get_total_file_size all refuse with the same condition.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(3, "Condition ' connection.status != STATUS_DATA_READY ' failed. returned: -1"));
	// Outside a reply the result is plain 0, not the base value of 0.5 that was passed in.
	EXPECT_FLOAT_EQ(http->get_progress(0.5f, 0.5f), 0.0f);
}

TEST_F(HttpClient, PeerClosingEarlyEndsInError) {
	struct Case {
		std::string reply;
		// The status once the header phase has settled. For the body case this is still
		// DATA_READY, and the error shows only when reading goes on past the bytes that came.
		int status_after_header;
		const char *report;
	};
	const Case cases[] = {
		// Before any reply, and in the middle of the header.
		{ "", HTTPClient::STATUS_ERROR, "poll_data failed" },
		{ "HTTP/1.1 200 OK\r\nContent-Le", HTTPClient::STATUS_ERROR, "poll_data failed" },
		// In the middle of the body.
		{ "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123", HTTPClient::STATUS_DATA_READY, "Error reading data" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		LoopbackServer server(replying(c.reply, THEN_CLOSE));
		// A new client for each case, so the error state of the previous one cannot leak into
		// get_from, which expects to connect and send from scratch.
		pool_delete(http);
		http = pool_new(HTTPClient);
		get_from(server);
		testing::internal::CaptureStdout();
		ReportRecorder recorder;
		EXPECT_EQ(poll_until_settled(), c.status_after_header);
		if (c.status_after_header == HTTPClient::STATUS_DATA_READY) {
			// Ten bytes are asked for and four came, so read_body keeps reading until get_data
			// answers -1. By then the status has changed to ERROR.
			EXPECT_EQ(read_body(10), "0123");
			EXPECT_EQ(http->get_status(), HTTPClient::STATUS_ERROR);
		}
		testing::internal::GetCapturedStdout();
		EXPECT_TRUE(recorder.has(c.report));
	}
}

// A game's loop: while the reply is ready, poll once a frame and read what
// has come, until the read answers -1, then poll a few frames more. The
// server closes once it has sent its reply, as HTTP/1.0 servers do.
TEST_F(HttpClient, PollingOnAfterThePeerClosedKeepsTheReplyAsItEnded) {
	struct Case {
		std::string reply;
		std::string body;
		int status;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		// The whole body came: the reply stays complete.
		{ OK_HELLO, "hello", HTTPClient::STATUS_DATA_READY, {} },
		// The connection ended before the body did.
		{ "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123", "0123", HTTPClient::STATUS_ERROR, { "Error reading data" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		LoopbackServer server(replying(c.reply, THEN_CLOSE));
		pool_delete(http);
		http = pool_new(HTTPClient);
		get_from(server);
		testing::internal::CaptureStdout();
		ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
		testing::internal::GetCapturedStdout();
		// Started after the header has settled, so the list compared below holds only reports from
		// the reading and polling that follow.
		ReportRecorder recorder;
		std::string body;
		// Holds -1 while the body is being read. The first read that answers -1 sets it to 0, and
		// from then on it counts the extra polls up to 3.
		int frames_after_end = -1;
		// The loop also stops as soon as the status leaves DATA_READY. The cut-off body therefore
		// ends it at the failed read, and the extra frames are run only while the reply still
		// stands as ready.
		for (int frame = 0; frame < 5000 && frames_after_end < 3 && http->get_status() == HTTPClient::STATUS_DATA_READY; frame++) {
			EXPECT_EQ(http->poll(), OK);
			if (frames_after_end >= 0) {
				frames_after_end++;
				// Skips the read: once the end has been seen, these frames only poll, to show that
				// polling alone does not spoil a finished reply.
				continue;
			}
			Uint8 buffer[256];
			int n = http->get_data(buffer, int(sizeof(buffer)));
			if (n < 0)
				frames_after_end = 0;
			else
				body.append(reinterpret_cast<char *>(buffer), size_t(n));
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		EXPECT_EQ(body, c.body);
		EXPECT_EQ(http->get_status(), c.status);
		EXPECT_EQ(recorder.messages(), c.reports);
		if (c.status == HTTPClient::STATUS_DATA_READY) {
			EXPECT_EQ(http->data_left(), 0);
			EXPECT_FLOAT_EQ(http->get_progress(0.5f, 0.5f), 1.0f);
		}
	}
}

TEST_F(HttpClient, RefusedConnectionEndsInError) {
	RefusingPort port;
	ReportRecorder recorder;
	// The refusal may come in connect itself or on a later poll.
	if (http->connect("127.0.0.1", port.get_port()) == OK) {
		// Reached only when connect did not notice the refusal at once. In both cases the status
		// has to end as ERROR.
		EXPECT_EQ(http->get("/"), OK);
	}
	EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_ERROR);
	EXPECT_TRUE(recorder.has("Connection to remote host failed!"));
}

TEST_F(HttpClient, BlockingGet) {
	LoopbackServer server(replying(OK_HELLO));
	ASSERT_EQ(http->connect("127.0.0.1", server.get_port()), OK);
	testing::internal::CaptureStdout();
	// The last argument makes get do the polling itself. It returns once the reply header is in,
	// so the status is already DATA_READY without a poll from the test.
	EXPECT_EQ(http->get("/file", -1, -1, true), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(read_body(5), "hello");
}

TEST_F(HttpClient, BlockingGetGivesUpOnASilentServer) {
	// Set before the blocking get so that the wait is short. TearDown puts the default back.
	TCP_Client::block_timeout_msec = 300;
	// Half a header, a secret in it, and then nothing.
	LoopbackServer server(replying("HTTP/1.1 200 OK\r\nSet-Cookie: id=SECRET1\r\n"));
	ASSERT_EQ(http->connect("127.0.0.1", server.get_port()), OK);
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	// The reply has no blank line to end its header and the server keeps the connection open, so
	// only the timeout can end this call.
	EXPECT_EQ(http->get("/file", -1, -1, true), FAILED);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(http->get_status(), HTTPClient::STATUS_ERROR);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Error recieving headers" });
	// The partial header is printed for diagnosis, but with the cookie's value already replaced by
	// asterisks.
	EXPECT_NE(out.find("header so far is \nHTTP/1.1 200 OK\r\nSet-Cookie: ***\r\n\n"), std::string::npos) << out;
	EXPECT_EQ(out.find("SECRET"), std::string::npos);
}

TEST_F(HttpClient, SecretsInTheReplyHeaderAreNotPrinted) {
	LoopbackServer server(replying("HTTP/1.1 200 OK\r\nSet-Cookie: session=SECRET1\r\nwww-authenticate: Basic realm=\"SECRET2\"\r\n"
								   "Authorization: SECRET3\r\nProxy-Authorization:SECRET4\r\nContent-Length: 0\r\n\r\n"));
	get_from(server);
	testing::internal::CaptureStdout();
	EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	std::string out = testing::internal::GetCapturedStdout();
	// Header names are matched without regard to case, as the lower-case www-authenticate shows.
	// The whole value is replaced, and exactly one space follows the colon even where the reply
	// had none, as in "Proxy-Authorization:SECRET4". Content-Length is printed as it came.
	EXPECT_EQ(out, "header is \nHTTP/1.1 200 OK\r\nSet-Cookie: ***\r\nwww-authenticate: ***\r\n"
				   "Authorization: ***\r\nProxy-Authorization: ***\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(HttpClient, OverlongHeaderIsRefused) {
	std::string reply = "HTTP/1.1 200 OK\r\n";
	// Each filler line is 10 + 100 + 2 = 112 bytes. Starting from the 17 bytes of the status line,
	// 640 of them bring the reply to 71697 bytes, just over 70 * 1024 = 71680. No blank line
	// follows, so the client has to give up because of the size.
	while (reply.size() < 70 * 1024)
		reply += "X-Filler: " + std::string(100, 'f') + "\r\n";
	LoopbackServer server(replying(reply));
	get_from(server);
	ReportRecorder recorder;
	EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_ERROR);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "reply header too long" });
}

TEST_F(HttpClient, UrlsThatCouldAddLinesAreRefused) {
	// Besides line breaks, the list has a space, a tab, the DEL character and a letter outside
	// ASCII, each of which makes get refuse the URL.
	const char *const urls[] = { "/a\r\nX-Injected: 1", "/a\nb", "/a b", "/a\tb", "/a\x7f", "/caf\xc3\xa9" };
	for (const char *url : urls) {
		SCOPED_TRACE(url);
		LoopbackServer server([](LoopbackServer &p_server, int p_fd) { p_server.set_received(p_server.read_until(p_fd, "\n", 200)); });
		pool_delete(http);
		http = pool_new(HTTPClient);
		ASSERT_EQ(http->connect("127.0.0.1", server.get_port()), OK);
		ReportRecorder recorder;
		EXPECT_EQ(http->get(String::from_utf8(url)), FAILED);
		EXPECT_EQ(recorder.count(), 1u);
		// A refused get leaves the connection as it was, with no request pending.
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);
		// Gives the client the chance to send anything it might have queued, so that the empty
		// record below means something.
		for (int i = 0; i < 20; i++)
			http->poll();
		EXPECT_EQ(server.get_received(), "");
	}
}

TEST_F(HttpClient, GetNeedsAFreshConnection) {
	ReportRecorder recorder;
	// Refused because there is no connection yet. The second attempt below is refused because
	// get_from has already issued a request, and both give the same message.
	EXPECT_EQ(http->get("/"), FAILED);
	LoopbackServer server(replying(OK_HELLO));
	get_from(server);
	EXPECT_EQ(http->get("/"), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(2, "Error: not connected (or already sent a request)"));
}

TEST_F(HttpClient, SecondRequestAfterCloseStartsAfresh) {
	LoopbackServer first(replying("HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-1/10\r\nContent-Length: 2\r\n\r\nab"));
	get_from(first);
	ASSERT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
	EXPECT_EQ(http->get_total_file_size(), 10);
	// After this the total of 10, the 206 and the header text of the first reply must all be gone,
	// or they would show up in the checks on the second one.
	http->close();

	LoopbackServer second(replying("HTTP/1.1 404 Not Found\r\n\r\n"));
	get_from(second);
	// Capturing starts after the first exchange, so text from the first header could appear in the
	// output only if the client had kept it.
	testing::internal::CaptureStdout();
	EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_ERROR);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(http->get_http_status(), 404);
	// Only the second reply's header was read and printed.
	EXPECT_EQ(out, "header is \nHTTP/1.1 404 Not Found\r\n\r\n");
}

TEST_F(HttpClient, HttpsIsRefusedBeforeConnecting) {
	// The script leaves a mark as soon as a connection is accepted, so an empty record at the end
	// shows that the client never reached the server.
	LoopbackServer server([](LoopbackServer &p_server, int) { p_server.set_received("accepted"); });
	// The third argument asks for https.
	HTTPClient secure("user", "pass", true);
	ReportRecorder recorder;
	EXPECT_EQ(secure.connect("127.0.0.1", server.get_port()), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "https is not supported" });
	EXPECT_EQ(secure.get_status(), HTTPClient::STATUS_NONE);
	EXPECT_EQ(secure.get("/"), FAILED);
	// No connection will come to run the script, so the server is released before its record is
	// read.
	server.release();
	EXPECT_EQ(server.get_received(), "");
}

TEST_F(HttpClient, WithoutATcpDriverNothingWorks) {
	// Cleared before the local client is built, because the constructor is where the missing
	// driver is reported. The fixture's own client was built earlier, with the driver in place.
	TCP_Client::create_func = nullptr;
	ReportRecorder recorder;
	HTTPClient client;
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0" });
	EXPECT_EQ(client.connect("127.0.0.1", 80), FAILED);
	EXPECT_EQ(client.poll(), FAILED);
	client.close();
	// close must cope with a client that never got a TCP connection object, and leave it in
	// STATUS_NONE.
	EXPECT_EQ(client.get_status(), HTTPClient::STATUS_NONE);
}

namespace {

// As multipart bodies require, each delimiter line is the boundary from the Content-Type header
// with two dashes put in front, and the closing line has two more at its end.
const std::string PART_START = "------------YvEVPKsYKTikMhHmd4ZFHA\r\n";
const std::string BODY_END = "------------YvEVPKsYKTikMhHmd4ZFHA--\r\n";

// Wraps raw bytes as a byte array Variant, the kind of value that post sends as a file part
// instead of plain text.
Variant byte_array(const std::string &p_bytes) {
	Variant value;
	value.set_byte_array(to_dvector(p_bytes));
	return value;
}

// The request as the server saw it, split at the blank line.
struct SeenRequest {
	std::string header, body;
};

SeenRequest split_request(const std::string &p_request) {
	size_t end = p_request.find("\r\n\r\n");
	// Without a blank line the whole text counts as header. Otherwise the header keeps its four
	// closing characters, so comparisons include the blank line.
	if (end == std::string::npos)
		return { p_request, "" };
	return { p_request.substr(0, end + 4), p_request.substr(end + 4) };
}

} // namespace

class HttpPost : public HttpClient {
protected:
	// Posts the fields to a server that answers 200 with an empty body, and
	// returns the request it read.
	SeenRequest post_to_server(const char *p_url, const Table<String, Variant> &p_fields, const char *p_host = "127.0.0.1") {
		LoopbackServer server(replying("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", THEN_CLOSE));
		// EXPECT is used throughout because the ASSERT macros can be used only in functions that
		// return void.
		EXPECT_EQ(http->connect(p_host, server.get_port()), OK);
		// post answers 0 when the request was accepted and -1 when it was refused.
		EXPECT_EQ(http->post(p_url, p_fields), 0);
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_SENDING);
		testing::internal::CaptureStdout();
		EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
		testing::internal::GetCapturedStdout();
		return split_request(server.get_received());
	}
};

TEST_F(HttpPost, TextAndFileFieldsMakeTwoPartsAndTheirLength) {
	Table<String, Variant> fields;
	fields.set("title", Variant("My map"));
	// The length is passed explicitly because the text begins with a zero byte, which would
	// otherwise end it at once. The line end and dashes inside show that file bytes are sent
	// unchanged.
	const std::string raw("\x00\xff\r\n-- raw", 9);
	fields.set("map", byte_array(raw));
	http->set_username_password("user", "pass");
	SeenRequest seen = post_to_server("/upload", fields);

	// The parts come in the table's own order.
	std::string want_body;
	for (const String *key = fields.next(nullptr); key; key = fields.next(key)) {
		if (*key == "map")
			want_body += PART_START + "Content-Disposition: form-data; name=\"map\"; filename=\"map\"\r\n"
									  "Content-Type: application/octet-stream\r\n\r\n" +
						 raw + "\r\n";
		else
			want_body += PART_START + "Content-Disposition: form-data; name=\"title\"\r\n\r\nMy map\r\n";
	}
	want_body += BODY_END;
	EXPECT_EQ(seen.body, want_body);
	// The Content-Length covers the whole body, the closing delimiter line included.
	EXPECT_EQ(seen.header, "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
						   "Authorization: Basic dXNlcjpwYXNz\r\n"
						   "Content-Type: multipart/form-data; boundary=----------YvEVPKsYKTikMhHmd4ZFHA\r\n"
						   "Content-Length: " +
								   std::to_string(want_body.size()) + "\r\n\r\n");
}

TEST_F(HttpPost, EmptyFormSendsOnlyTheClosingLine) {
	Table<String, Variant> fields;
	SeenRequest seen = post_to_server("/", fields);
	// With no fields there is no part to open, so the body is the closing delimiter alone and the
	// length is that line's size.
	EXPECT_EQ(seen.body, BODY_END);
	EXPECT_NE(seen.header.find("\r\nContent-Length: " + std::to_string(BODY_END.size()) + "\r\n\r\n"), std::string::npos);
	EXPECT_EQ(seen.header.find("Authorization"), std::string::npos);
}

TEST_F(HttpPost, FieldNamesCannotBreakTheirLine) {
	Table<String, Variant> fields;
	fields.set("a\"b\r\nc", Variant(7));
	SeenRequest seen = post_to_server("/", fields);
	// The quote and the line end in the name are percent-encoded: " becomes %22, CR becomes %0D
	// and LF becomes %0A, so the name cannot close its quotes or start a new header line. The
	// integer 7 is sent as the text "7".
	EXPECT_EQ(seen.body, PART_START + "Content-Disposition: form-data; name=\"a%22b%0D%0Ac\"\r\n\r\n7\r\n" + BODY_END);
}

TEST_F(HttpPost, ValuesHoldingTheBoundaryAreRefused) {
	// One text value and one byte array, each with more characters around the boundary, so neither
	// is simply equal to it.
	const Variant values[] = { Variant("x----------YvEVPKsYKTikMhHmd4ZFHAy"), byte_array("\x01------------YvEVPKsYKTikMhHmd4ZFHA--") };
	for (const Variant &value : values) {
		SCOPED_TRACE(utf8_of(value.get_string()));
		Table<String, Variant> fields;
		fields.set("ok", Variant("fine"));
		fields.set("evil", value);
		ReportRecorder recorder;
		EXPECT_EQ(http->post("/", fields), -1);
		EXPECT_EQ(recorder.count(), 1u);
		EXPECT_EQ(http->get_status(), HTTPClient::STATUS_NONE);
	}
}

TEST_F(HttpPost, ActionAddress) {
	struct Case {
		const char *connect_host;
		std::string action;
		std::string want_first_lines; // "" when the post is refused
		bool reported;
	};
	// The server's port is known only at run time, so the table holds this marker and with_port
	// fills in the number for each case.
	const std::string port_text = "%PORT%";
	const Case cases[] = {
		{ "127.0.0.1", "http://127.0.0.1/upload?x=1", "POST /upload?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n", false },
		{ "127.0.0.1", "http://127.0.0.1:%PORT%/up", "POST /up HTTP/1.1\r\nHost: 127.0.0.1:%PORT%\r\n", false },
		{ "localhost", "http://LocalHost/up", "POST /up HTTP/1.1\r\nHost: LocalHost\r\n", false },
		{ "127.0.0.1", "/relative", "POST /relative HTTP/1.1\r\nHost: 127.0.0.1\r\n", false },
		{ "127.0.0.1", "http://127.0.0.1", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n", false },
		// Another host, or another port: the path is used, the Host line is not.
		{ "127.0.0.1", "http://elsewhere.example/steal", "POST /steal HTTP/1.1\r\nHost: 127.0.0.1\r\n", true },
		{ "127.0.0.1", "http://127.0.0.1:1/steal", "POST /steal HTTP/1.1\r\nHost: 127.0.0.1\r\n", true },
		{ "127.0.0.1", "http://127.0.0.1\r\nX-Injected: 1/x", "", true },
		{ "127.0.0.1", "http://127.0.0.1/a b", "", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.action);
		LoopbackServer server(replying("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", THEN_CLOSE));
		std::string port = std::to_string(server.get_port());
		// Replaces the first marker only, which is enough for these rows, and returns text without
		// a marker unchanged.
		auto with_port = [&](std::string p_text) {
			size_t at = p_text.find(port_text);
			if (at != std::string::npos)
				p_text.replace(at, port_text.size(), port);
			return p_text;
		};
		pool_delete(http);
		http = pool_new(HTTPClient);
		ASSERT_EQ(http->connect(c.connect_host, server.get_port()), OK);
		Table<String, Variant> fields;
		fields.set("action", Variant(String(with_port(c.action).c_str())));
		ReportRecorder recorder;
		int result = http->post("/ignored", fields);
		EXPECT_EQ(recorder.count(), c.reported ? 1u : 0u);
		if (c.want_first_lines.empty()) {
			EXPECT_EQ(result, -1);
			// A refused post sends nothing and leaves the connection usable. The server is then
			// released, since no request will come for it to answer.
			EXPECT_EQ(http->get_status(), HTTPClient::STATUS_CONNECTED);
			server.release();
			continue;
		}
		ASSERT_EQ(result, 0);
		testing::internal::CaptureStdout();
		EXPECT_EQ(poll_until_settled(), HTTPClient::STATUS_DATA_READY);
		testing::internal::GetCapturedStdout();
		SeenRequest seen = split_request(server.get_received());
		// rfind with position 0 can match only at the very start, so this tests that the header
		// begins with the expected lines.
		EXPECT_EQ(seen.header.rfind(with_port(c.want_first_lines), 0), 0u) << seen.header;
		// The action field is sent like any other.
		EXPECT_NE(seen.body.find("name=\"action\"\r\n\r\n" + with_port(c.action) + "\r\n"), std::string::npos);
	}
}
