// The platform layer: threads start with their argument, waiting orders their
// work before ours, releasing never kills or leaks, and the clock counts from
// the program's start.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Clock.h"
#include "Thread.h"

namespace {

// Plain (non-atomic) on purpose: only the join may make the write visible,
// so ThreadSanitizer reports a wait that does not order it.
unsigned StoreSeven(void* arg) {
    *static_cast<int*>(arg) = 7;
    return 0;
}

unsigned RaiseFlag(void* arg) {
    static_cast<std::atomic<int>*>(arg)->fetch_add(1, std::memory_order_release);
    return 0;
}

// Restores the start hook even when a test fails half-way.
struct ThreadTest : ::testing::Test {
    void TearDown() override { threadStartFails = false; }
};

TEST_F(ThreadTest, WaitReturnsAfterTheProcedureRanWithItsArgument) {
    int value = 0;
    ThreadHandle handle = StartThread(StoreSeven, &value);
    ASSERT_NE(handle, nullptr);
    WaitThread(handle);
    EXPECT_EQ(value, 7);
    WaitThread(handle); // a second wait must not join twice
    ReleaseThread(handle);
}

// Release before or after the wait, many times: the sanitizers see a leaked
// record, a double join or a thread that outlives its arguments.
TEST_F(ThreadTest, ReleaseJoinsOrDetachesWithoutLeaking) {
    std::atomic<int> ran{0};
    const int rounds = 200;
    for (int i = 0; i < rounds; i++) {
        ThreadHandle handle = StartThread(RaiseFlag, &ran);
        ASSERT_NE(handle, nullptr);
        if (i % 2 == 0) {
            WaitThread(handle);
        }
        ReleaseThread(handle);
    }
    // Detached threads still run to their end: none is killed.
    while (ran.load(std::memory_order_acquire) < rounds) {
        SleepMilliseconds(1);
    }
    EXPECT_EQ(ran.load(), rounds);
}

TEST_F(ThreadTest, StartFailureGivesNullAndRunsNothing) {
    std::atomic<int> ran{0};
    threadStartFails = true;
    EXPECT_EQ(StartThread(RaiseFlag, &ran), nullptr);
    EXPECT_STREQ(ThreadStartFailure(), std::strerror(EAGAIN)); // as with no thread left
    threadStartFails = false;
    ThreadHandle handle = StartThread(RaiseFlag, &ran);
    ASSERT_NE(handle, nullptr);
    WaitThread(handle);
    ReleaseThread(handle);
    EXPECT_EQ(ran.load(), 1);
}

TEST_F(ThreadTest, NullHandleIsHarmless) {
    WaitThread(nullptr);
    ReleaseThread(nullptr);
}

TEST(Clock, CountsFromProgramStartAndNeverGoesBack) {
    // Each test runs in a fresh process, so a clock counted from boot or from
    // the epoch would show far more than this.
    long long start = ElapsedMilliseconds();
    EXPECT_GE(start, 0);
    EXPECT_LT(start, 60 * 1000);
    long long last = start;
    for (int i = 0; i < 1000; i++) {
        long long now = ElapsedMilliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
}

TEST(Clock, SleepAdvancesTheClockAtLeastThatLong) {
    long long before = ElapsedMilliseconds();
    SleepMilliseconds(20);
    // Both readings are truncated to whole milliseconds, so one may be lost.
    EXPECT_GE(ElapsedMilliseconds() - before, 19);
}

TEST(Clock, SleepWithNothingToWaitForReturns) {
    SleepMilliseconds(0);
    SleepMilliseconds(0.25);
    SleepMilliseconds(-5);
    SleepMilliseconds(std::numeric_limits<double>::quiet_NaN());
    SleepMilliseconds(std::numeric_limits<double>::infinity());
    SUCCEED();
}

} // namespace
