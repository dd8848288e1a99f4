#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <string>
#include <thread>

#include "drivers/sdl/thread_sdl.h"
#include "os/resolver.h"
#include "tests/support/gate_time.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

// Names that resolve from the hosts file, and one the C library refuses
// before it would ask any server: no test here reaches the network.
static const char *const LOCAL_NAME = "localhost";
static const char *const UNRESOLVABLE_NAME = "bad name";

static Resolver::IP loopback_ip() {
	return htonl(INADDR_LOOPBACK);
}

// The resolver with its worker on an SDL thread, sleeping through a GateTime
// so that a test knows when the worker is parked between passes.
class ResolverWorker : public PoolTest {
protected:
	GateTime *time = nullptr;
	Resolver *resolver = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		Thread_SDL::register_driver();
		time = new GateTime;
	}
	void TearDown() override {
		time->open_gate();
		if (resolver)
			pool_delete(resolver);
		delete time;
		Thread::create_func = nullptr;
		Thread::get_thread_ID_func = nullptr;
		Thread::wait_to_finish_func = nullptr;
		PoolTest::TearDown();
	}

	// Makes the resolver and waits until its worker sleeps at the gate.
	void start_parked() {
		resolver = pool_new(Resolver);
		ASSERT_TRUE(time->wait_for_sleeps(1));
	}

	// The status once the worker has let go of the query (bounded wait).
	int wait_while_waiting(int p_id) {
		for (int i = 0; i < 5000; i++) {
			int status = resolver->get_hostname_status(p_id);
			if (status != Resolver::STATUS_WAITING)
				return status;
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return Resolver::STATUS_WAITING;
	}
};

TEST_F(ResolverWorker, PrintsWhenItsWorkerStartsAndEnds) {
	testing::internal::CaptureStdout();
	start_parked();
	time->open_gate();
	pool_delete(resolver);
	resolver = nullptr;
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Resolver thread started!\n"), std::string::npos) << out;
	EXPECT_NE(out.find("Resolver thread ended!\n"), std::string::npos) << out;
	EXPECT_LT(out.find("Resolver thread started!\n"), out.find("Resolver thread ended!\n"));
}

TEST_F(ResolverWorker, ResolvesLocalhostThenAnswersFromTheCache) {
	start_parked();
	EXPECT_EQ(Resolver::get_singleton(), resolver);

	int id = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	ASSERT_GE(id, 0);
	EXPECT_EQ(resolver->get_hostname_status(id), Resolver::STATUS_WAITING);
	time->open_gate();
	ASSERT_EQ(wait_while_waiting(id), Resolver::STATUS_DONE);
	EXPECT_EQ(resolver->get_hostname_resolved(id), loopback_ip());
	// Collecting frees the slot.
	EXPECT_EQ(resolver->get_hostname_status(id), Resolver::STATUS_NONE);

	// Done at once, without the worker.
	int again = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	ASSERT_GE(again, 0);
	EXPECT_EQ(resolver->get_hostname_status(again), Resolver::STATUS_DONE);
	EXPECT_EQ(resolver->get_hostname_resolved(again), loopback_ip());
}

TEST_F(ResolverWorker, UnresolvableNameEndsInError) {
	start_parked();
	ReportRecorder recorder;
	int id = resolver->resolve_hostname_queue_item(UNRESOLVABLE_NAME);
	ASSERT_GE(id, 0);
	time->open_gate();
	// The worker reported before it stored the status the main thread waits for.
	EXPECT_EQ(wait_while_waiting(id), Resolver::STATUS_ERROR);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "gethostbyname failed!" });
}

// A name queued before the worker has looked even once is still served.
TEST_F(ResolverWorker, NameQueuedBeforeTheWorkerLooksIsServed) {
	time->open_gate();
	resolver = pool_new(Resolver);
	int id = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	ASSERT_GE(id, 0);
	EXPECT_EQ(wait_while_waiting(id), Resolver::STATUS_DONE);
}

TEST_F(ResolverWorker, NameLengthLimit) {
	start_parked();
	ReportRecorder recorder;
	// 255 characters pass the check (the lookup fails later: a label that long
	// is refused by the C library itself).
	int id = resolver->resolve_hostname_queue_item(String(std::string(255, 'a').c_str()));
	EXPECT_GE(id, 0);
	EXPECT_TRUE(recorder.messages().empty());

	EXPECT_EQ(resolver->resolve_hostname_queue_item(String(std::string(256, 'a').c_str())), -1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_name.size() >= HOSTNAME_SIZE_MAX ' failed. returned: RESOLVER_INVALID_ID" });
	recorder.clear();
	time->open_gate();
	EXPECT_EQ(wait_while_waiting(id), Resolver::STATUS_ERROR);
}

TEST_F(ResolverWorker, WaitingQueryIsNotCollectedAndErasedOneFreesItsSlot) {
	start_parked();
	ReportRecorder recorder;
	int id = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	ASSERT_GE(id, 0);

	EXPECT_EQ(resolver->get_hostname_resolved(id), 0u);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !queue[p_id].in_use || queue[p_id].status != STATUS_DONE ' failed. returned: 0" });
	EXPECT_EQ(resolver->get_hostname_status(id), Resolver::STATUS_WAITING);

	// While the worker may still hold it, an erased query keeps its slot.
	resolver->erase_query(id);
	int other = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	EXPECT_NE(other, id);
	resolver->erase_query(other);

	time->open_gate();
	// Marked done without an answer, and free again.
	EXPECT_EQ(wait_while_waiting(id), Resolver::STATUS_DONE);
	EXPECT_EQ(wait_while_waiting(other), Resolver::STATUS_DONE);
	EXPECT_EQ(resolver->resolve_hostname_queue_item(LOCAL_NAME), id);
}

// Without a thread driver there is no worker: queries resolve in the call.
class ResolverInline : public PoolTest {
protected:
	Resolver *resolver = nullptr;

	void SetUp() override {
		PoolTest::SetUp();
		resolver = pool_new(Resolver);
	}
	void TearDown() override {
		pool_delete(resolver);
		PoolTest::TearDown();
	}
};

TEST_F(ResolverInline, ResolvesInTheCall) {
	testing::internal::CaptureStdout();
	int id = resolver->resolve_hostname_queue_item(LOCAL_NAME);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "getting hostname...(localhost)\n");
	ASSERT_GE(id, 0);
	EXPECT_EQ(resolver->get_hostname_status(id), Resolver::STATUS_DONE);
	EXPECT_EQ(resolver->get_hostname_resolved(id), loopback_ip());

	Resolver::IP ip = 0;
	EXPECT_EQ(resolver->resolve_host("127.0.0.1", &ip), 0);
	EXPECT_EQ(ip, loopback_ip());
}

TEST_F(ResolverInline, FailedLookupGivesNoSlot) {
	ReportRecorder recorder;
	EXPECT_EQ(resolver->resolve_hostname_queue_item(UNRESOLVABLE_NAME), -1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "gethostbyname failed!" });
	// The slot it tried went back: all 32 are still free.
	for (int i = 0; i < Resolver::MAX_QUERIES; i++)
		EXPECT_EQ(resolver->get_hostname_status(i), Resolver::STATUS_NONE);
}

TEST_F(ResolverInline, ThirtyThirdOutstandingQueryIsRefused) {
	for (int i = 0; i < Resolver::MAX_QUERIES; i++)
		ASSERT_EQ(resolver->resolve_hostname_queue_item(LOCAL_NAME), i);
	ReportRecorder recorder;
	EXPECT_EQ(resolver->resolve_hostname_queue_item(LOCAL_NAME), -1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' id == RESOLVER_INVALID_ID ' failed. returned: id" });

	// Collecting one makes room again; without a worker an erased query is
	// freed at once.
	recorder.clear();
	resolver->get_hostname_resolved(7);
	resolver->erase_query(20);
	EXPECT_EQ(resolver->resolve_hostname_queue_item(LOCAL_NAME), 7);
	EXPECT_EQ(resolver->resolve_hostname_queue_item(LOCAL_NAME), 20);
	EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ResolverInline, IdsOutsideTheQueueAreRefused) {
	for (int id : { -1, int(Resolver::MAX_QUERIES), 1000 }) {
		SCOPED_TRACE(id);
		ReportRecorder recorder;
		EXPECT_EQ(resolver->get_hostname_status(id), Resolver::STATUS_ERROR);
		EXPECT_EQ(resolver->get_hostname_resolved(id), 0u);
		resolver->erase_query(id);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(3, "Index p_id out of size (MAX_QUERIES)."));
	}
	ReportRecorder recorder;
	EXPECT_EQ(resolver->get_hostname_resolved(5), 0u); // a free slot
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !queue[p_id].in_use || queue[p_id].status != STATUS_DONE ' failed. returned: 0" });
}
