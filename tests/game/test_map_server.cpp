// Corvelle::MapServer against the fake map service on 127.0.0.1: the
// requests it sends, how it follows a reply through poll, what the getters
// give before and after, user creation, uploads, and what never reaches any
// output.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fileio/serializer_array.h"
#include "tests/game/map_server_fixture.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/loopback_server.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "types/global_vars.h"

using Corvelle::Map;
using Corvelle::MapServer;

TEST_F(MapServerTest, RequestsGoBelowTheBasePath) {
	struct Case {
		const char *what;
		std::function<Error(MapServer &)> call;
		std::string target;
	};
	const Case cases[] = {
		{ "map -1", [](MapServer &s) { return s.request_map(-1); }, "/svc/get_map.php?mid=-1" },
		{ "script's own path", [](MapServer &s) { return s.request_get("/x?y=1"); }, "/svc/x?y=1" },
		{ "listing", [](MapServer &s) { return s.request_listing(MapServer::PLAYLIST_OWN, MapServer::COLUMN_RATING, MapServer::COLUMN_NAME, "abc", true, 20, 3); },
				"/svc/get_listing.php?sort=2&filter_col=1&filter=abc&desc=1&page_size=20&page=3&playlist=1" },
		{ "filter with a space and &", [](MapServer &s) { return s.request_listing(0, 0, 0, "a b&c", false, 10, 0); },
				"/svc/get_listing.php?sort=0&filter_col=0&filter=a%20b%26c&desc=0&page_size=10&page=0&playlist=0" },
		// Line ends, "#", "=" and "%" cannot end the value or the line; the
		// unreserved characters stay, and a Latin-1 code is one byte.
		{ "filter with line ends", [](MapServer &s) { return s.request_listing(-1, -2, 4, units_text({ '\r', '\n', '#', '=', '%', '-', '.', '_', '~', 'Z', '9', 233, 9 }), false, -5, 0); },
				"/svc/get_listing.php?sort=-2&filter_col=4&filter=%0d%0a%23%3d%25-._~Z9%e9%09&desc=0&page_size=-5&page=0&playlist=-1" },
	};
	size_t count = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(c.call(*server), OK);
		EXPECT_EQ(server->get_status(), MapServer::STATUS_IN_PROGRESS);
		poll_settled();
		ASSERT_TRUE(service.wait_for_requests(++count));
		ServiceRequest request = service.get_request(count - 1);
		EXPECT_EQ(request.request_line, "GET " + c.target + " HTTP/1.1");
		EXPECT_EQ(request.header("Host"), "127.0.0.1");
		EXPECT_EQ(request.header("Authorization"), "Basic dXNlcjpwYXNz");
		EXPECT_EQ(request.header("Connection"), "close");
	}
}

TEST_F(MapServerTest, WithoutABasePathTheServiceIsAtTheRoot) {
	FakeMapService root_service("");
	MapServer *at_root = make_server("pass", root_service.get_port());
	for (bool absent : { true, false }) {
		SCOPED_TRACE(absent ? "setting absent" : "setting empty");
		GlobalVars fresh;
		if (!absent)
			fresh.set("http_base_path", "");
		root_service.set_map(5, "five");
		ASSERT_EQ(at_root->request_map(5), OK);
		EXPECT_EQ(poll_settled(at_root), OK);
		EXPECT_EQ(utf8_of(at_root->get_request_response()), "five");
	}
	std::vector<ServiceRequest> requests = root_service.get_requests();
	ASSERT_EQ(requests.size(), 2u);
	for (const ServiceRequest &request : requests)
		EXPECT_EQ(request.target, "/get_map.php?mid=5");
	pool_delete(at_root);
}

TEST_F(MapServerTest, AFilterWithACharacterAbove255SendsNothing) {
	ASSERT_EQ(fetch("/first", "first"), "first");
	ReportRecorder recorder;
	EXPECT_EQ(server->request_listing(0, 0, 0, units_text({ 'a', 0x141 }), false, 10, 0), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "listing filter refused: it holds a character above 255" });
	EXPECT_EQ(server->get_status(), MapServer::STATUS_NONE);
	EXPECT_EQ(server->poll(), OK);

	ASSERT_EQ(fetch("/second", "second"), "second");
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].path, "/svc/second");
}

TEST_F(MapServerTest, EachRequestClosesThePreviousConnectionFirst) {
	service.set_fault(FakeMapService::FAULT_HOLD);
	ASSERT_EQ(server->request_get("/held"), OK);
	ASSERT_TRUE(poll_until([&] { return service.get_requests().size() == 1; }));
	EXPECT_EQ(server->poll(), OK);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_IN_PROGRESS);

	// The service, holding the first connection, takes the second only once
	// the first was closed by the client.
	service.set_fault(FakeMapService::FAULT_NONE);
	EXPECT_EQ(fetch("/next", "next"), "next");
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[0].path, "/svc/held");
	EXPECT_TRUE(requests[0].closed_by_client);
	EXPECT_EQ(requests[1].path, "/svc/next");
}

TEST_F(MapServerTest, APortWithoutListenerFailsWithinBoundedPolls) {
	RefusingPort refusing;
	MapServer *refused = make_server("pass", refusing.get_port());
	ReportRecorder recorder;
	Error err = refused->request_map(1);
	if (err == OK) {
		// The refusal came after the call: a later poll tells it.
		EXPECT_EQ(poll_settled(refused), FAILED);
		EXPECT_EQ(refused->get_status(), MapServer::STATUS_ERROR);
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_TRUE(recorder.has("Condition ' request_client.connect(host, port) != 0 ' failed. returned: FAILED"));
		EXPECT_EQ(refused->get_status(), MapServer::STATUS_NONE);
	}
	pool_delete(refused);
}

TEST_F(MapServerTest, AnEmptyBodyIsReadyAtTheFirstPollThatSeesTheHeader) {
	service.set_fault(FakeMapService::FAULT_EMPTY_BODY);
	service.set_resource("/empty", "not sent");
	ASSERT_EQ(server->request_get("/empty"), OK);
	bool header_seen_before = false;
	for (int i = 0; i < POLL_LIMIT && server->get_status() == MapServer::STATUS_IN_PROGRESS; i++) {
		header_seen_before = server->get_request_size() != -1;
		ASSERT_EQ(server->poll(), OK);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(server->get_status(), MapServer::STATUS_READY);
	EXPECT_FALSE(header_seen_before);
	EXPECT_EQ(server->get_request_size(), 0);
	EXPECT_EQ(server->get_request_response(), String());
	EXPECT_EQ(server->get_request_response_vector().size(), 0);
}

TEST_F(MapServerTest, ABodyInPiecesTakesSeveralPollsAndShowsItsProgress) {
	std::string body;
	for (int i = 0; i < 1200; i++)
		body += char('a' + i % 26);
	service.set_resource("/big", body);
	service.set_fault(FakeMapService::FAULT_SLOW_PIECES);
	ASSERT_EQ(server->request_get("/big"), OK);

	// Sent, and the header awaited.
	ASSERT_TRUE(poll_until([&] { return service.get_requests().size() == 1; }));
	EXPECT_EQ(server->poll(), OK);
	EXPECT_FLOAT_EQ(server->get_progress(), 0.5f);
	EXPECT_EQ(server->get_request_size(), -1);

	service.release_piece(); // the header
	ASSERT_TRUE(poll_until([&] { return server->get_request_size() == 1200; }));
	EXPECT_FLOAT_EQ(server->get_progress(), 0.5f);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_IN_PROGRESS);

	service.release_piece(); // the first half
	ASSERT_TRUE(poll_until([&] { return server->get_progress() >= 0.75f; }));
	EXPECT_FLOAT_EQ(server->get_progress(), 0.75f);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_IN_PROGRESS);

	service.release_piece(); // the second half
	EXPECT_EQ(poll_settled(), OK);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_READY);
	EXPECT_FLOAT_EQ(server->get_progress(), 1.0f);
	EXPECT_EQ(utf8_of(server->get_request_response()), body);
}

TEST_F(MapServerTest, FailedReplies) {
	struct Case {
		FakeMapService::Fault fault;
		Error result;
		int status;
		// Reports the HTTP client may make, any one of which must come;
		// none when empty.
		std::vector<const char *> reports;
	};
	const Case cases[] = {
		{ FakeMapService::FAULT_NOT_FOUND, FAILED, MapServer::STATUS_ERROR, {} },
		// The close is seen by a body read when it came with the bytes it
		// followed, or by the next poll when those bytes were read first.
		{ FakeMapService::FAULT_CLOSE_MID_BODY, FAILED, MapServer::STATUS_ERROR, { "Error reading data", "poll_data failed" } },
		// The script may ask for credentials: the request stays in progress.
		{ FakeMapService::FAULT_UNAUTHORIZED, ERR_UNAUTHORIZED, MapServer::STATUS_IN_PROGRESS, {} },
	};
	service.set_resource("/page", std::string(3000, 'p'));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fault);
		service.set_fault(c.fault);
		ReportRecorder recorder;
		ASSERT_EQ(server->request_get("/page"), OK);
		EXPECT_EQ(poll_settled(), c.result);
		EXPECT_EQ(server->get_status(), c.status);
		if (!c.reports.empty()) {
			bool reported = false;
			for (const char *report : c.reports)
				reported = reported || recorder.has(report);
			EXPECT_TRUE(reported) << "reported: " << ::testing::PrintToString(recorder.messages());
		}
		// Every later poll says the same, and the client's connection is
		// gone: there is no reply size to tell.
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(server->poll(), c.status == MapServer::STATUS_ERROR ? OK : c.result);
		EXPECT_EQ(server->get_status(), c.status);
		EXPECT_EQ(server->get_request_size(), -1);
		EXPECT_EQ(server->get_request_response_vector().size(), 0);
		server->clear();
		EXPECT_EQ(server->get_status(), MapServer::STATUS_NONE);
	}
}

TEST_F(MapServerTest, BytesPastTheLengthNeverReachTheBody) {
	service.set_fault(FakeMapService::FAULT_EXTRA_BYTES);
	std::string body(2500, 'b'); // more than two reads' worth
	EXPECT_EQ(fetch("/long", body), body);
	EXPECT_EQ(server->get_request_size(), 2500);
}

TEST_F(MapServerTest, HostileReplies) {
	struct Case {
		const char *what;
		std::string reply;
		int status;
		std::string body;
	};
	const Case cases[] = {
		{ "garbage", "\x01\xfe garbage\r\n\r\n", MapServer::STATUS_ERROR, "" },
		{ "nothing at all", "", MapServer::STATUS_ERROR, "" },
		{ "closed inside the header", "HTTP/1.1 200 OK\r\nContent-Le", MapServer::STATUS_ERROR, "" },
		{ "no length", "HTTP/1.1 200 OK\r\n\r\nbody", MapServer::STATUS_ERROR, "" },
		// A length above the limit fails the request before any read.
		{ "length of 2147483647", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\nabc", MapServer::STATUS_ERROR, "" },
		{ "closed after 3 of 10 bytes", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", MapServer::STATUS_ERROR, "" },
		{ "more than the length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", MapServer::STATUS_READY, "abc" },
		{ "a 206 with a length", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-1/2\r\nContent-Length: 2\r\n\r\nxy", MapServer::STATUS_READY, "xy" },
		// A part is never the whole: neither the part nor the bytes past
		// its end may pass for the reply.
		{ "a 206 of 2 bytes of 5", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-1/5\r\nContent-Length: 2\r\n\r\nxyzzz", MapServer::STATUS_ERROR, "" },
		{ "a 206 of a resource of unknown size", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/*\r\nContent-Length: 5\r\n\r\nhello", MapServer::STATUS_ERROR, "" },
		{ "a 200 naming a range", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Range: bytes 0-1/6\r\n\r\nxyzzzz", MapServer::STATUS_ERROR, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		service.set_raw_reply(c.reply);
		ReportRecorder recorder;
		ASSERT_EQ(server->request_get("/raw"), OK);
		Error err = poll_settled();
		EXPECT_EQ(server->get_status(), c.status);
		EXPECT_EQ(err, c.status == MapServer::STATUS_READY ? OK : FAILED);
		if (c.status == MapServer::STATUS_READY) {
			EXPECT_EQ(utf8_of(server->get_request_response()), c.body);
		}
	}
	struct Refusal {
		std::string reply;
		const char *report;
	};
	const Refusal refusals[] = {
		{ "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n", "reply body refused: its length of 2147483647 bytes is above the limit of 67108864 bytes (map_server/max_map_size)" },
		{ "HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-1/5\r\nContent-Length: 2\r\n\r\nxy", "reply body refused: it is 2 bytes long, but the reply gives the resource as 5 bytes" },
	};
	for (const Refusal &r : refusals) {
		SCOPED_TRACE(r.reply);
		ReportRecorder recorder;
		service.set_raw_reply(r.reply);
		ASSERT_EQ(server->request_get("/raw"), OK);
		EXPECT_EQ(poll_settled(), FAILED);
		EXPECT_TRUE(recorder.has(r.report)) << ::testing::PrintToString(recorder.messages());
	}
}

namespace {

// The map-service client over pools that measure: what a reply makes it
// ask of them.
class MapServerMemoryTest : public MapServerTest {
protected:
	MeasuringDynamicPool *measured = nullptr;
	FailingStaticPool *recorded = nullptr; // records each size asked; fails only what a test asks it to

	MemoryPoolDynamicMalloc *make_dynamic_pool() override {
		measured = new MeasuringDynamicPool;
		return measured;
	}
	MemoryPoolStaticMalloc *make_static_pool() override {
		recorded = new FailingStaticPool;
		return recorded;
	}

	// Where the pools stand before a request.
	struct Mark {
		int live_bytes;
		size_t static_requests;
	};
	Mark mark() {
		measured->reset_measures();
		return Mark{ measured->live_bytes, recorded->sizes.size() };
	}
	// Nothing large was asked of either pool since p_mark, and the dynamic
	// pool's use never rose by a MiB.
	void expect_nothing_large_since(const Mark &p_mark) {
		const int MiB = 1024 * 1024;
		EXPECT_LT(measured->largest_request, MiB);
		EXPECT_LT(measured->peak_bytes - p_mark.live_bytes, MiB);
		for (size_t i = p_mark.static_requests; i < recorded->sizes.size(); i++)
			EXPECT_LT(recorded->sizes[i], MiB) << recorded->descriptions[i];
	}
};

} // namespace

// A reply's length alone costs nothing: above the limit it is refused before
// a byte is read, and below it the buffer grows only with the bytes that
// come.
TEST_F(MapServerMemoryTest, AReplyLengthAllocatesNothingByItself) {
	struct Case {
		const char *what;
		std::string reply;
		const char *report;
	};
	const Case cases[] = {
		{ "2000000000 declared, 10 bytes sent", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n0123456789",
				"reply body refused: its length of 2000000000 bytes is above the limit of 67108864 bytes (map_server/max_map_size)" },
		{ "2147483647 declared, 10 bytes sent", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n0123456789",
				"reply body refused: its length of 2147483647 bytes is above the limit of 67108864 bytes (map_server/max_map_size)" },
		{ "one byte above the limit", "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n0123456789",
				"reply body refused: its length of 67108865 bytes is above the limit of 67108864 bytes (map_server/max_map_size)" },
		{ "the limit declared, 10 bytes sent", "HTTP/1.1 200 OK\r\nContent-Length: 67108864\r\n\r\n0123456789", "Error reading data" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		service.set_raw_reply(c.reply);
		ReportRecorder recorder;
		Mark before = mark();
		ASSERT_EQ(server->request_get("/raw"), OK);
		EXPECT_EQ(poll_settled(), FAILED);
		EXPECT_EQ(server->get_status(), MapServer::STATUS_ERROR);
		EXPECT_TRUE(recorder.has(c.report)) << ::testing::PrintToString(recorder.messages());
		expect_nothing_large_since(before);
	}
}

// A map the writer could not hold whole (its buffer could not grow) is a
// cut record: refused with a report and never sent, and the service never
// hears of it. With room again the same map goes whole.
TEST_F(MapServerMemoryTest, AMapThatCouldNotBeWrittenWholeIsNotUploaded) {
	IRef<Map> map = make_filled_map();
	Table<String, Variant> extra;
	extra.set("name", "T");
	recorded->fail_realloc = true;
	{
		ReportRecorder recorder;
		EXPECT_EQ(server->request_upload_map(extra, map), FAILED);
		EXPECT_TRUE(recorder.has("map upload refused: the map could not be written whole")) << ::testing::PrintToString(recorder.messages());
	}
	recorded->fail_realloc = false;
	EXPECT_EQ(server->get_status(), MapServer::STATUS_NONE);

	ASSERT_EQ(server->request_upload_map(extra, map), OK);
	EXPECT_EQ(poll_settled(), OK);
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_EQ(requests.size(), 1u);
	const ServiceFormPart *data = requests[0].part("data");
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->body, map_bytes(map));
}

TEST_F(MapServerMemoryTest, TheLimitIsASettingAndALongBodyStillArrivesWhole) {
	std::string body;
	for (int i = 0; i < 300000; i++)
		body += char('a' + i * 7 % 26);
	vars->set("map_server/max_map_size", Variant(int(body.size())));
	measured->reset_measures();
	EXPECT_EQ(fetch("/long", body), body);
	EXPECT_EQ(server->get_request_response_vector().size(), int(body.size()));
	// Grown by doubling and held to the length: no block was ever asked
	// much more than the body's size (a block's own header aside).
	EXPECT_LE(measured->largest_request, int(body.size()) + 64);

	vars->set("map_server/max_map_size", Variant(int(body.size()) - 1));
	service.set_resource("/long", body);
	ReportRecorder recorder;
	ASSERT_EQ(server->request_get("/long"), OK);
	EXPECT_EQ(poll_settled(), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "reply body refused: its length of 300000 bytes is above the limit of 299999 bytes (map_server/max_map_size)" });

	// Without a usable setting the limit is 64 MiB.
	for (const Variant &unusable : { Variant(), Variant(0), Variant(-5), Variant("many") }) {
		vars->set("map_server/max_map_size", unusable);
		EXPECT_EQ(fetch("/long", body), body);
	}
}

// Every reply the client polls for is held to the setting, whichever
// request it answers: a listing's or an upload's length is refused as a
// map's is.
TEST_F(MapServerMemoryTest, ListingAndUploadRepliesAreHeldToTheLimitToo) {
	service.set_raw_reply("HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n0123456789");
	IRef<Map> map = make_map();
	const std::vector<std::pair<const char *, std::function<Error()>>> requests = {
		{ "listing", [&]() { return server->request_listing(MapServer::PLAYLIST_ALL, MapServer::COLUMN_NAME, MapServer::COLUMN_NONE, "", false, 10, 0); } },
		{ "upload", [&]() { return server->request_upload_map(Table<String, Variant>(), map); } },
		{ "map", [&]() { return server->request_map(4); } },
	};
	for (const auto &request : requests) {
		SCOPED_TRACE(request.first);
		ReportRecorder recorder;
		Mark before = mark();
		ASSERT_EQ(request.second(), OK);
		EXPECT_EQ(poll_settled(), FAILED);
		// (An empty map's upload reports the nil properties it skips.)
		EXPECT_TRUE(recorder.has("reply body refused: its length of 2000000000 bytes is above the limit of 67108864 bytes (map_server/max_map_size)"));
		expect_nothing_large_since(before);
	}
}

// create_user's answer is a short text: a length above 64 KiB is refused
// before a byte is read, so a server cannot stream gigabytes into it, and
// nothing large is asked of the pools on the way.
TEST_F(MapServerMemoryTest, CreateUserTakesAShortAnswerOnly) {
	struct Case {
		const char *what;
		std::string reply;
		const char *report;
	};
	const Case cases[] = {
		{ "2000000000 declared, 10 bytes sent", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\n0123456789",
				"reply body refused: its length of 2000000000 bytes is above the limit of 65536 bytes (create_user's answer)" },
		{ "2147483647 declared, 10 bytes sent", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n0123456789",
				"reply body refused: its length of 2147483647 bytes is above the limit of 65536 bytes (create_user's answer)" },
		{ "one byte above the limit", "HTTP/1.1 200 OK\r\nContent-Length: 65537\r\n\r\n" + std::string(65537, 'x'),
				"reply body refused: its length of 65537 bytes is above the limit of 65536 bytes (create_user's answer)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		service.set_raw_reply(c.reply);
		ReportRecorder recorder;
		Mark before = mark();
		EXPECT_EQ(server->create_user("u", "p", "e", 0), String());
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		expect_nothing_large_since(before);
	}

	// An answer of the limit's length arrives whole, in pieces.
	std::string answer;
	for (int i = 0; i < 65536; i++)
		answer += char('a' + i * 7 % 26);
	service.set_fault(FakeMapService::FAULT_NONE);
	service.set_resource("/create_user.php", answer);
	ReportRecorder recorder;
	EXPECT_EQ(utf8_of(server->create_user("u", "p", "e", 0)), answer);
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MapServerTest, PollingAFinishedRequestChangesNothing) {
	ASSERT_EQ(fetch("/done", "done"), "done");
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(server->poll(), OK);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_READY);
	EXPECT_EQ(utf8_of(server->get_request_response()), "done");
	EXPECT_EQ(server->get_request_size(), 4);
}

TEST_F(MapServerTest, EachReplyReplacesTheLastAndABytePassesAsItsCode) {
	ASSERT_EQ(fetch("/one", "first reply, read as text"), "first reply, read as text");
	EXPECT_EQ(utf8_of(server->get_request_response()), "first reply, read as text");
	ASSERT_EQ(fetch("/two", "caf\xe9"), "caf\xe9");
	EXPECT_EQ(units_of(server->get_request_response()), (std::vector<unsigned>{ 'c', 'a', 'f', 0xe9 }));
}

TEST_F(MapServerTest, GettersBeforeTheReplyIsComplete) {
	struct Case {
		const char *what;
		std::function<bool(MapServer &)> neutral;
		std::string report;
	};
	IRef<Map> map = make_map();
	const Case cases[] = {
		{ "text", [](MapServer &s) { return s.get_request_response() == String(); }, "Condition ' status != STATUS_READY ' failed. returned: \"\"" },
		{ "map", [map](MapServer &s) { return s.load_map_response(map) == FAILED; }, "Condition ' status != STATUS_READY ' failed. returned: FAILED" },
		{ "bytes", [](MapServer &s) { return s.get_request_response_vector().size() == 0; }, "Condition ' status != STATUS_READY ' failed. returned: DVector<Uint8>()" },
		{ "upload id", [](MapServer &s) { return s.get_last_upload_id() == -1; }, "Condition ' status != STATUS_READY ' failed. returned: -1" },
	};
	service.set_fault(FakeMapService::FAULT_HOLD);
	for (int state = 0; state < 3; state++) {
		// A fresh object, a request in progress, a cleared one.
		if (state == 1) {
			ASSERT_EQ(server->request_get("/held"), OK);
		}
		if (state == 2)
			server->clear();
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + " in state " + std::to_string(state));
			ReportRecorder recorder;
			EXPECT_TRUE(c.neutral(*server));
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		}
	}
}

TEST_F(MapServerTest, UploadIdsFromTheReplyText) {
	struct Case {
		std::string reply;
		int id;
	};
	const Case cases[] = {
		{ "OK 123\n", 123 },
		{ "OK -5", -5 },
		{ "OKAY", 0 },
		{ "ok 5", -1 },
		{ "OK 42\r\n", 42 },
		{ "OK:17", 17 },
		{ "ERROR", -1 },
		{ "OK\r\n", 0 },
		{ "", -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		ASSERT_EQ(fetch("/id", c.reply), c.reply);
		EXPECT_EQ(server->get_last_upload_id(), c.id);
	}
}

TEST_F(MapServerTest, CreateUserEncodesItsValuesAndSendsNoCredentials) {
	service.set_resource("/create_user.php", "OK new user\n");
	// An earlier reply stays as it was: user creation has a client of its own.
	ASSERT_EQ(fetch("/before", "before"), "before");
	EXPECT_EQ(utf8_of(server->create_user("a b&c", "pa\nss", "x@y.z", 3)), "OK new user\n");
	EXPECT_EQ(server->get_status(), MapServer::STATUS_READY);
	EXPECT_EQ(utf8_of(server->get_request_response()), "before");

	ASSERT_TRUE(service.wait_for_requests(2));
	ServiceRequest request = service.get_request(1);
	EXPECT_EQ(request.request_line, "GET /svc/create_user.php?user=a%20b%26c&pass=%70%61%0a%73%73&email=%78%40%79%2e%7a&avatar=3 HTTP/1.1");
	EXPECT_FALSE(request.has_header("Authorization"));

	// Latin-1 codes go as themselves; plain names are unchanged.
	EXPECT_EQ(utf8_of(server->create_user(units_text({ 'J', 'o', 233 }), units_text({ 255, '1' }), "e", -1)), "OK new user\n");
	ASSERT_TRUE(service.wait_for_requests(3));
	EXPECT_EQ(service.get_request(2).target, "/svc/create_user.php?user=Jo%e9&pass=%ff%31&email=%65&avatar=-1");
}

TEST_F(MapServerTest, CreateUserAnswers) {
	struct Case {
		const char *what;
		FakeMapService::Fault fault;
		std::string body;
		std::string answer;
		std::string report; // "" for none of ours
		std::string printed; // a line on standard output, or ""
	};
	const Case cases[] = {
		{ "the body without its zero bytes", FakeMapService::FAULT_NONE, std::string("A\0B\0", 4), "AB", "", "" },
		{ "401", FakeMapService::FAULT_UNAUTHORIZED, "x", "ERR_UNAUTHORIZED", "", "http status: 401\n" },
		{ "404", FakeMapService::FAULT_NOT_FOUND, "x", "", "Condition ' client.get_http_status() != 401 ' failed. returned: \"\"", "http status: 404\n" },
		{ "empty body", FakeMapService::FAULT_EMPTY_BODY, "x", "", "Condition ' size <= 0 ' failed. returned: \"\"", "" },
		{ "closed mid-body", FakeMapService::FAULT_CLOSE_MID_BODY, "0123456789", "", "Condition ' client.get_data(chr, 1) == -1 ' failed. returned: \"\"", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		service.set_resource("/create_user.php", c.body);
		service.set_fault(c.fault);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		String answer = server->create_user("u", "p", "e", 0);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(units_of(answer), units_of(String::from_utf8(c.answer.c_str())));
		if (!c.report.empty()) {
			EXPECT_TRUE(recorder.has(c.report));
		}
		if (!c.printed.empty()) {
			EXPECT_NE(out.find(c.printed), std::string::npos);
		}
	}
}

// create_user blocks the game: a server that sends its answer a byte now
// and then, each in time for a limit of its own, must not hold it past the
// blocking time limit for the whole body.
TEST_F(MapServerTest, CreateUserWaitsForTheBodyWithinOneTimeLimit) {
	const int BYTES = 40;
	LoopbackServer trickling([&](LoopbackServer &p_server, int p_fd) {
		p_server.read_request(p_fd);
		if (!LoopbackServer::send_all(p_fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BYTES) + "\r\n\r\n"))
			return;
		// A byte every 100 ms: 4 s for the body, and never 500 ms without one.
		for (int i = 0; i < BYTES && !p_server.wait_release(100); i++) {
			if (!LoopbackServer::send_all(p_fd, "x"))
				return;
		}
	});
	ASSERT_NE(trickling.get_port(), 0);
	TCP_Client::block_timeout_msec = 500;
	MapServer *client = make_server("pass", trickling.get_port());
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	String answer = client->create_user("u", "p", "e", 0);
	testing::internal::GetCapturedStdout();
	trickling.release();
	EXPECT_EQ(utf8_of(answer), "");
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "create_user: the reply's body did not arrive within the time limit" });
	pool_delete(client);
}

TEST_F(MapServerTest, CreateUserRefusesValuesItCannotEncode) {
	struct Case {
		const char *what;
		String user, pass, email;
	};
	const Case cases[] = {
		{ "empty password", "u", "", "e" },
		{ "password above 255", "u", units_text({ 'p', 0x20ac }), "e" },
		{ "empty e-mail", "u", "p", "" },
		{ "e-mail above 255", "u", "p", units_text({ 0x100 }) },
		{ "user above 255", units_text({ 0xffff }), "p", "e" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(utf8_of(server->create_user(c.user, c.pass, c.email, 1)), "ERROR");
	}
	// None of them was sent: the next request is the first the service sees.
	EXPECT_EQ(utf8_of(server->create_user("u", "p", "e", 1)), "OK\n");
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].target, "/svc/create_user.php?user=u&pass=%70&email=%65&avatar=1");
}

TEST_F(MapServerTest, CreateUserWithoutAListenerGivesTheEmptyText) {
	RefusingPort refusing;
	MapServer *refused = make_server("pass", refusing.get_port());
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	EXPECT_EQ(refused->create_user("u", "p", "e", 0), String());
	testing::internal::GetCapturedStdout();
	// Refused at once, or once the request was on its way.
	EXPECT_TRUE(recorder.has("Condition ' client.connect(host, port) != 0 ' failed. returned: \"\"") ||
			recorder.has("Condition ' client.get_http_status() != 401 ' failed. returned: \"\""));
	pool_delete(refused);
}

TEST_F(MapServerTest, SecretsReachNoOutput) {
	const char *secret = "s3cr3t-PW";
	MapServer *client = make_server(secret);
	std::vector<std::string> forms = {
		secret,
		utf8_of(String("user:s3cr3t-PW").base64_encode()),
		"%73%33%63%72%33%74%2d%50%57",
	};
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	service.set_map(7, "map bytes");
	client->request_map(7);
	poll_settled(client);
	client->request_listing(0, 0, 0, "f", true, 1, 1);
	poll_settled(client);
	for (FakeMapService::Fault fault : { FakeMapService::FAULT_UNAUTHORIZED, FakeMapService::FAULT_NOT_FOUND, FakeMapService::FAULT_CLOSE_MID_BODY }) {
		service.set_fault(fault);
		client->request_get("/x");
		poll_settled(client);
		client->create_user("user", secret, "e", 0);
	}
	service.set_fault(FakeMapService::FAULT_NONE);
	Table<String, Variant> extra;
	extra.set("name", "up");
	client->request_upload_map(extra, make_map());
	poll_settled(client);
	service.set_raw_reply("garbage\r\n\r\n");
	client->create_user("user", secret, "e", 0);
	client->request_get("/x");
	poll_settled(client);
	std::string out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(out.find("http status: 401"), std::string::npos); // the outputs were seen
	for (const std::string &form : forms) {
		SCOPED_TRACE(form);
		EXPECT_EQ(out.find(form), std::string::npos);
		EXPECT_EQ(err.find(form), std::string::npos);
		for (const std::string &message : recorder.messages())
			EXPECT_EQ(message.find(form), std::string::npos);
	}
	// The service did get them.
	EXPECT_EQ(service.get_request(0).header("Authorization"), "Basic " + forms[1]);
	pool_delete(client);
}

TEST_F(MapServerTest, AnUploadedMapComesBackAsItWent) {
	IRef<Map> map = make_filled_map();
	Table<String, Variant> extra;
	extra.set("name", "T");
	extra.set("data", 1); // the map's bytes take its place
	ASSERT_EQ(server->request_upload_map(extra, map), OK);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_IN_PROGRESS);
	EXPECT_EQ(poll_settled(), OK);
	ASSERT_EQ(server->get_status(), MapServer::STATUS_READY);
	int id = server->get_last_upload_id();
	EXPECT_EQ(id, 123);

	ServiceRequest request = service.get_request(0);
	EXPECT_EQ(request.request_line, "POST /svc/upload_map.php HTTP/1.1");
	EXPECT_EQ(request.header("Host"), "127.0.0.1");
	EXPECT_EQ(request.header("Authorization"), "Basic dXNlcjpwYXNz");
	ASSERT_EQ(request.parts.size(), 2u);
	const ServiceFormPart *data = request.part("data");
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->filename, "data");
	EXPECT_EQ(data->content_type, "application/octet-stream");
	EXPECT_EQ(data->body, map_bytes(map));
	const ServiceFormPart *name = request.part("name");
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(name->body, "T");
	EXPECT_EQ(name->filename, "");

	// Down again, into a cleared map.
	ASSERT_EQ(server->request_map(id), OK);
	EXPECT_EQ(poll_settled(), OK);
	ASSERT_EQ(server->get_status(), MapServer::STATUS_READY);
	EXPECT_EQ(service.get_request(1).target, "/svc/get_map.php?mid=123");
	IRef<Map> loaded = make_target_map();
	EXPECT_EQ(server->load_map_response(loaded), OK);
	EXPECT_EQ(property_text(loaded), property_text(map));
	EXPECT_EQ(map_bytes(loaded), map_bytes(map));
}

TEST_F(MapServerTest, UploadsThatAreRefusedSendNothing) {
	ASSERT_EQ(fetch("/before", "before"), "before");
	struct Case {
		const char *what;
		bool null_map;
		const char *field_bytes; // a file field the script adds, or null
		int status; // after the refusal
		const char *report;
	};
	const Case cases[] = {
		// A caller error: the request in hand is left as it was.
		{ "null map", true, nullptr, MapServer::STATUS_READY, "Condition ' p_map.is_null() ' failed. returned: FAILED" },
		{ "a field holding the form's boundary", false, "x----------YvEVPKsYKTikMhHmd4ZFHAx", MapServer::STATUS_NONE,
				"Condition ' request_client.post(GlobalVars::get_singleton()->get(\"http_base_path\").get_string() + (String)\"/upload_map.php\", p_extra) == -1 ' failed. returned: FAILED" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Table<String, Variant> extra;
		extra.set("name", "T");
		if (c.field_bytes) {
			Variant bytes;
			bytes.set_byte_array(to_dvector(std::string(c.field_bytes)));
			extra.set("screenshot", bytes);
		}
		ReportRecorder recorder;
		EXPECT_EQ(server->request_upload_map(extra, c.null_map ? IRef<Map>() : make_map()), FAILED);
		EXPECT_TRUE(recorder.has(c.report));
		EXPECT_EQ(server->get_status(), c.status);
	}
	ASSERT_EQ(fetch("/after", "after"), "after");
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].path, "/svc/after");
}

// A map whose name, asked for while it is written, first runs a handler: a
// script of the map may do anything then.
class BusyMap : public Map {
public:
	std::function<void()> on_name;

	Variant get(String p_path) override {
		if (p_path == "name" && on_name)
			on_name();
		return Map::get(p_path);
	}
	BusyMap() :
			Map(2, 2, 1, 3, 4) {}
};

// The map is written before the upload begins: a script that deletes the
// client meanwhile leaves the upload nothing to send with, and one that
// starts another request sees it abandoned by the upload, as any new
// request abandons the one before.
TEST_F(MapServerTest, AnUploadWhoseMapScriptsUseTheClientSendsTheMapOrNothing) {
	IRef<BusyMap> map = pool_new(BusyMap);
	Table<String, Variant> extra;
	extra.set("name", "T");

	MapServer *doomed = make_server("secret");
	MapServer *calling = doomed;
	map->on_name = [&] {
		pool_delete(doomed);
		doomed = nullptr;
	};
	{
		ReportRecorder recorder;
		EXPECT_EQ(calling->request_upload_map(extra, map), FAILED);
		EXPECT_TRUE(recorder.has("map upload abandoned: the map service client was deleted while the map was written")) << ::testing::PrintToString(recorder.messages());
	}
	EXPECT_EQ(doomed, nullptr);

	map->on_name = [&] { EXPECT_EQ(server->request_get("/other"), OK); };
	ASSERT_EQ(server->request_upload_map(extra, map), OK);
	map->on_name = nullptr;
	EXPECT_EQ(poll_settled(), OK);
	std::vector<ServiceRequest> requests = service.get_requests();
	ASSERT_FALSE(requests.empty());
	EXPECT_EQ(requests.back().request_line, "POST /svc/upload_map.php HTTP/1.1");
	const ServiceFormPart *data = requests.back().part("data");
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(data->body, map_bytes(map));
}

TEST_F(MapServerTest, AFormActionNeverTakesTheCredentialsToAnotherHost) {
	Table<String, Variant> extra;
	extra.set("action", "http://elsewhere.example/steal.php");
	ReportRecorder recorder;
	ASSERT_EQ(server->request_upload_map(extra, make_map()), OK);
	poll_settled();
	ASSERT_TRUE(service.wait_for_requests(1));
	ServiceRequest request = service.get_request(0);
	EXPECT_EQ(request.request_line, "POST /steal.php HTTP/1.1");
	EXPECT_EQ(request.header("Host"), "127.0.0.1");
	EXPECT_TRUE(recorder.has("the form's action names another host: the request keeps the connected host"));
}

TEST_F(MapServerTest, AReplyLoadsOnlyIntoAMap) {
	ASSERT_EQ(fetch("/bytes", "not a map"), "not a map");
	ReportRecorder recorder;
	EXPECT_EQ(server->load_map_response(IRef<Map>()), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_map.is_null() ' failed. returned: FAILED" });
}

TEST_F(MapServerTest, AReplyLoadsOverWhatTheMapHolds) {
	ASSERT_EQ(fetch("/no-properties", no_property_bytes()), no_property_bytes());
	IRef<Map> target = make_filled_map();
	EXPECT_EQ(server->load_map_response(target), OK);
	// Not cleared first: what the reply does not name stays.
	EXPECT_EQ(map_bytes(target), map_bytes(make_filled_map()));
	EXPECT_EQ(target->get_id(), 9);
}

// A pack's script may raise while a downloaded map is read into a map: the
// error goes on to the script, and the reply's bytes must not stay locked
// behind it, or every later read of the reply gives zeros.
TEST_F(MapServerTest, AScriptErrorWhileAReplyLoadsLeavesTheReplyReadable) {
	IRef<Map> filled = make_filled_map();
	const std::string whole = map_bytes(filled);
	ASSERT_EQ(fetch("/map", whole), whole);
	TestContentPack *test_pack = dynamic_cast<TestContentPack *>(pack.ptr());
	ASSERT_TRUE(test_pack);
	test_pack->raising_call = "get_floor_index";
	ReportRecorder recorder;
	EXPECT_THROW(server->load_map_response(make_target_map()), TestPackError);
	test_pack->raising_call.clear();

	EXPECT_FALSE(server->get_request_response_vector().is_locked());
	EXPECT_EQ(server->get_request_response().length(), int(whole.size()));
	IRef<Map> loaded = make_target_map();
	EXPECT_EQ(server->load_map_response(loaded), OK);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	EXPECT_EQ(map_bytes(loaded), whole);
}
