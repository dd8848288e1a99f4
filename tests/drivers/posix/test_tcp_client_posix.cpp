/*
 * Exercises the POSIX TCP client against scripted servers on the loopback interface. A connection
 * passes from resolving to connecting to connected, and poll_data moves it along, so the tests
 * poll with a bound and then check the state. One fixture has a resolver without a worker, where
 * names resolve inside connect_to_host. The other runs a worker held back by a gated clock, which
 * keeps a query pending until the test opens the gate. Servers hold their connection until
 * released, or close it when their script returns.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drivers/posix/tcp_client_posix.h"
#include "drivers/sdl/thread_sdl.h"
#include "os/resolver.h"
#include "tests/support/gate_time.h"
#include "tests/support/loopback_server.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// A client and a resolver without a worker, so names resolve in the call.
class TcpClient : public PoolTest {
protected:
	Resolver *resolver = nullptr;
	TcpClientPosix *client = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		resolver = pool_new(Resolver);
		client = pool_new(TcpClientPosix);
	}
	void TearDown() override {
		// One test deletes the client itself and sets the pointer to null.
		if (client)
			pool_delete(client);
		pool_delete(resolver);
		// The limit is static and shared by all clients, so a test that shortens it must not
		// affect the next one.
		TCP_Client::block_timeout_msec = TCP_Client::BLOCK_TIMEOUT_MSEC_DEFAULT;
		PoolTest::TearDown();
	}

	// Polls until the client has left `p_state` (bounded); the last result.
	Error poll_while(int p_state) {
		Error err = OK;
		// At most 5000 rounds of 1 ms, about five seconds of sleep. Running out still returns OK
		// with the state unchanged, so callers check the state as well as the result.
		for (int i = 0; i < 5000 && err == OK && client->get_state() == p_state; i++) {
			err = client->poll_data();
			if (client->get_state() == p_state)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return err;
	}

	// A failed ASSERT leaves only this helper; the calling test carries on with a client that is
	// not connected.
	void connect(int p_port) {
		ASSERT_EQ(client->connect_to_host("127.0.0.1", p_port), OK);
		ASSERT_EQ(poll_while(TcpClientPosix::STATE_CONNECTING), OK);
		ASSERT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTED);
	}

	// Reads without blocking until p_count bytes or -1 (bounded).
	std::string read_some(int p_count) {
		std::string got;
		for (int i = 0; i < 5000 && int(got.size()) < p_count; i++) {
			Uint8 buffer[256];
			int n = client->read(buffer, int(sizeof(buffer)), false);
			if (n < 0)
				break;
			got.append(reinterpret_cast<char *>(buffer), size_t(n));
			if (n == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return got;
	}
};

const Uint8 *bytes(const char *p_text) {
	return reinterpret_cast<const Uint8 *>(p_text);
}

} // namespace

TEST_F(TcpClient, ConnectsAndExchangesDataBothWays) {
	// The script keeps the connection open after its answer, so the client's checks cannot run
	// into a close.
	LoopbackServer server([](LoopbackServer &p_server, int p_fd) {
		p_server.set_received(p_server.read_until(p_fd, "ping"));
		LoopbackServer::send_all(p_fd, "pong");
		p_server.wait_release();
	});
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	ASSERT_EQ(client->connect_to_host("127.0.0.1", server.get_port()), OK);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Connecting to host 127.0.0.1:" + std::to_string(server.get_port()) + "\n"), std::string::npos) << out;

	// The name resolved in the call, so the socket is already connecting;
	// nothing can be read or sent before the handshake is seen.
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTING);
	// True already during the handshake, so is_connected does not mean that data can flow;
	// get_state tells that.
	EXPECT_TRUE(client->is_connected());
	Uint8 buffer[16];
	EXPECT_EQ(client->read(buffer, 4, false), 0);
	// An answer of 0 means that nothing was taken, not that it was queued: the same four bytes are
	// sent again below.
	EXPECT_EQ(client->send_data(bytes("ping"), 4, false), 0);

	// Every poll on the way to connected answers OK.
	EXPECT_EQ(poll_while(TcpClientPosix::STATE_CONNECTING), OK);
	ASSERT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTED);
	EXPECT_EQ(client->poll_data(), OK);
	EXPECT_GT(client->get_local_port(), 0);
	EXPECT_NE(client->get_local_port(), server.get_port());

	EXPECT_EQ(client->send_data(bytes("ping"), 0, false), 0);
	EXPECT_EQ(client->send_data(bytes("ping"), 4, true), 4);
	EXPECT_EQ(client->read(buffer, 4, true), 4);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 4), "pong");
	// The script waits for this release and get_received waits for the script to end, so the
	// opposite order would block.
	server.release();
	EXPECT_EQ(server.get_received(), "ping");
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(TcpClient, SecondConnectWhileConnectedIsRefused) {
	LoopbackServer server([](LoopbackServer &p_server, int) { p_server.wait_release(); });
	connect(server.get_port());
	ReportRecorder recorder;
	EXPECT_EQ(client->connect_to_host("127.0.0.1", server.get_port()), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Trying to connect when already connected!\n" });
	// The refused call leaves the existing connection as it was.
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTED);
}

TEST_F(TcpClient, AfterThePeerClosesReadGivesWhatCameThenFails) {
	// The read that finds the close answers what came, 0 when nothing did;
	// only the reads after it answer -1.
	for (const std::string sent : { "bye", "" }) {
		SCOPED_TRACE(sent);
		// Each round needs a client that has never met a close; the first round replaces the one
		// from SetUp.
		pool_delete(client);
		client = pool_new(TcpClientPosix);
		// The script returns right after sending, which closes the connection. With the empty text
		// the client meets nothing but the close.
		LoopbackServer server([sent](LoopbackServer &, int p_fd) { LoopbackServer::send_all(p_fd, sent); });
		connect(server.get_port());
		server.get_received(); // the script has ended and the server has closed
		Uint8 buffer[16];
		int n = client->read(buffer, 16, false);
		// Fatal on a mismatch, because n becomes a string length below and -1 would turn into a
		// huge size.
		ASSERT_EQ(n, int(sent.size()));
		EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), size_t(n)), sent);
		// The client is already disconnected although this same read returned data, so a caller
		// has to use the bytes before acting on the state.
		EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
		EXPECT_FALSE(client->is_connected());
		EXPECT_EQ(client->read(buffer, 16, false), -1);
		EXPECT_EQ(client->send_data(bytes("x"), 1, false), -1);
		EXPECT_EQ(client->poll_data(), FAILED);
	}
}

TEST_F(TcpClient, BlockingReadStopsAtTheClose) {
	LoopbackServer server([](LoopbackServer &, int p_fd) { LoopbackServer::send_all(p_fd, "ab"); });
	connect(server.get_port());
	Uint8 buffer[8];
	// A blocking read waits for all 8 bytes, but the close ends it early with the 2 that came;
	// only the next read fails.
	EXPECT_EQ(client->read(buffer, 8, true), 2);
	EXPECT_EQ(client->read(buffer, 8, true), -1);
}

TEST_F(TcpClient, RefusedConnectionFailsAndDisconnects) {
	RefusingPort port;
	ReportRecorder recorder;
	Error err = client->connect_to_host("127.0.0.1", port.get_port());
	// The refusal may come in the call itself or on a later poll.
	if (err == OK)
		err = poll_while(TcpClientPosix::STATE_CONNECTING);
	EXPECT_EQ(err, FAILED);
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
	EXPECT_FALSE(client->is_connected());
	// Exactly one report, whichever of the two ways the refusal arrived.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Connection to remote host failed!" });
	EXPECT_EQ(client->poll_data(), FAILED);
}

TEST_F(TcpClient, SendingToAClosedPeerFailsWithoutASignal) {
	LoopbackServer server([](LoopbackServer &, int) {});
	connect(server.get_port());
	server.get_received();
	testing::internal::CaptureStderr();
	std::vector<Uint8> block(4096, 'x');
	int result = 0;
	// The first sends can succeed, since the system learns that the peer is gone only from the
	// reply to sent data. The loop therefore repeats with short pauses until one fails.
	for (int i = 0; i < 1000 && result >= 0; i++) {
		result = client->send_data(block.data(), int(block.size()), false);
		if (result >= 0)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, -1);
	// Only the start of the line is checked, because the system's error text after it can differ
	// with the moment of the failure. Getting this far also shows that no SIGPIPE ended the
	// process.
	EXPECT_EQ(err.find("shit?: "), 0u) << err;
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
	EXPECT_EQ(client->send_data(block.data(), 1, true), -1);
}

TEST_F(TcpClient, BlockingCallsGiveUpAfterTheTimeLimit) {
	LoopbackServer server([](LoopbackServer &p_server, int) { p_server.wait_release(); });
	// Applies to both halves of the test, the read and the send; TearDown puts the default back.
	TCP_Client::block_timeout_msec = 200;

	connect(server.get_port());
	ReportRecorder recorder;
	Uint8 buffer[4];
	// The peer is connected but silent. Giving up also disconnects, which is what lets the same
	// client connect to the second server below.
	EXPECT_EQ(client->read(buffer, 4, true), -1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Error reading" });
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);

	// A server that never reads: the socket buffers fill and the send waits.
	LoopbackServer silent([](LoopbackServer &p_server, int) { p_server.wait_release(); });
	connect(silent.get_port());
	// 64 << 20 is 67108864 bytes, meant to exceed what the socket buffers on both ends take in,
	// and it still fits the int length.
	std::vector<Uint8> flood(64 << 20, 'x');
	testing::internal::CaptureStderr();
	EXPECT_EQ(client->send_data(flood.data(), int(flood.size()), true), -1);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, std::string("shit?: ") + strerror(ETIMEDOUT) + "\n");
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
}

TEST_F(TcpClient, DestroyingTheClientClosesTheConnection) {
	LoopbackServer server([](LoopbackServer &p_server, int p_fd) {
		struct pollfd ready = { p_fd, POLLIN, 0 };
		char c;
		// Readiness alone could also mean data, so recv has to return 0, the sign of an orderly
		// close. The poll is bounded at five seconds.
		bool closed = poll(&ready, 1, 5000) > 0 && recv(p_fd, &c, 1, 0) == 0;
		p_server.set_received(closed ? "closed" : "open");
	});
	connect(server.get_port());
	int live = TcpClientPosix::get_live_count();
	pool_delete(client);
	// Keeps TearDown from deleting the client a second time.
	client = nullptr;
	EXPECT_EQ(TcpClientPosix::get_live_count(), live - 1);
	EXPECT_EQ(server.get_received(), "closed");
}

TEST_F(TcpClient, BadPortsAreRefusedBeforeAnythingStarts) {
	// 0 and 65536 are the values just outside the valid range of 1 to 65535.
	for (int port : { 0, -1, 65536, 70000 }) {
		SCOPED_TRACE(port);
		ReportRecorder recorder;
		EXPECT_EQ(client->connect_to_host("127.0.0.1", port), ERR_INVALID_PARAMETER);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_port<1 || p_port>65535 ' failed. returned: ERR_INVALID_PARAMETER" });
		EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
	}
}

TEST_F(TcpClient, UnresolvableNameFails) {
	ReportRecorder recorder;
	// Without a worker the failure comes back from the connect call itself. With a worker the same
	// name is accepted first and fails on a later poll.
	EXPECT_EQ(client->connect_to_host("bad name", 80), FAILED);
	// No resolver slot: the failed state, out of which a new connect may start.
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_FAILED);
	EXPECT_FALSE(client->is_connected());
	Uint8 buffer[4];
	EXPECT_EQ(client->read(buffer, 4, false), -1);
	EXPECT_EQ(client->send_data(buffer, 4, false), -1);
	EXPECT_EQ(client->poll_data(), FAILED);
	// One report in total: the read, the send and the poll on the failed client add none.
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "gethostbyname failed!" });
}

// With the resolver's worker: a name waits in the resolver while the client
// counts as connected, and a cached name connects in the call.
class TcpClientResolving : public PoolTest {
protected:
	GateTime *time = nullptr;
	Resolver *resolver = nullptr;
	TcpClientPosix *client = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		// The thread driver has to be in place before the resolver is created, or there would be
		// no worker and names would resolve in the call.
		Thread_SDL::register_driver();
		time = new GateTime;
		resolver = pool_new(Resolver);
		client = pool_new(TcpClientPosix);
		// Waits until the worker is asleep behind the gate, so a query made by a test stays
		// pending until the gate opens.
		ASSERT_TRUE(time->wait_for_sleeps(1));
	}
	void TearDown() override {
		// The gate opens first so that the worker can leave its sleep before the resolver is
		// deleted; the clock goes after the resolver, whose worker sleeps on it.
		time->open_gate();
		pool_delete(client);
		pool_delete(resolver);
		delete time;
		// These globals decide whether a later resolver gets a worker, and the other fixture
		// relies on having none.
		Thread::create_func = nullptr;
		Thread::get_thread_ID_func = nullptr;
		Thread::wait_to_finish_func = nullptr;
		PoolTest::TearDown();
	}
};

TEST_F(TcpClientResolving, ConnectedWhileResolvingAndCachedNameConnectsAtOnce) {
	LoopbackServer first([](LoopbackServer &p_server, int) { p_server.wait_release(); });
	ASSERT_EQ(client->connect_to_host("localhost", first.get_port()), OK);
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_RESOLVING);
	EXPECT_TRUE(client->is_connected());
	Uint8 buffer[4];
	EXPECT_EQ(client->read(buffer, 4, false), 0);
	EXPECT_EQ(client->send_data(bytes("ping"), 4, false), 0);
	EXPECT_EQ(client->poll_data(), OK);
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_RESOLVING);

	time->open_gate();
	Error err = OK;
	// The loop waits for the final state and not for a change, because the client passes through
	// both resolving and connecting.
	for (int i = 0; i < 5000 && err == OK && client->get_state() != TcpClientPosix::STATE_CONNECTED; i++) {
		err = client->poll_data();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(err, OK);
	ASSERT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTED);
	client->disconnect();
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);

	LoopbackServer second([](LoopbackServer &p_server, int) { p_server.wait_release(); });
	ASSERT_EQ(client->connect_to_host("localhost", second.get_port()), OK);
	// The first connect to this name stopped at resolving; now the answer is cached, so the call
	// goes straight to connecting, even with another port.
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_CONNECTING);
}

TEST_F(TcpClientResolving, DisconnectWhileResolvingGivesTheQueryUp) {
	ASSERT_EQ(client->connect_to_host("localhost", 80), OK);
	// The gate is still closed, so the query is given up while pending and no connection to port
	// 80 is tried.
	client->disconnect();
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
	time->open_gate();
	// The worker lets go of the erased query, and its slot serves again
	// (a query still held would keep slot 0 taken).
	for (int i = 0; i < 5000 && resolver->get_hostname_status(0) == Resolver::STATUS_WAITING; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_EQ(resolver->get_hostname_status(0), Resolver::STATUS_DONE);
	EXPECT_EQ(resolver->resolve_hostname_queue_item("localhost"), 0);
}

TEST_F(TcpClientResolving, NameThatFailsInTheWorkerDisconnects) {
	// Accepted, because nobody has looked the name up yet; the error can only surface through
	// poll_data.
	ASSERT_EQ(client->connect_to_host("bad name", 80), OK);
	ReportRecorder recorder;
	time->open_gate();
	Error err = OK;
	for (int i = 0; i < 5000 && err == OK; i++) {
		err = client->poll_data();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(err, FAILED);
	// A failure found by polling ends in the disconnected state, unlike one found in the connect
	// call, which leaves the failed state.
	EXPECT_EQ(client->get_state(), TcpClientPosix::STATE_DISCONNECTED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "gethostbyname failed!" });
}
