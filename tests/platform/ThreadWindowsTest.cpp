// Windows' threads: when the system refuses a thread with a code of its own
// and no errno, the reason is the system's text as one line.
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "Thread.h"

namespace {

unsigned DoNothing(void*) {
    return 0;
}

struct SystemRefusal : ::testing::Test {
    void TearDown() override { threadStartSystemError = 0; }
};

TEST_F(SystemRefusal, ReasonIsTheSystemsTextOnOneLine) {
    threadStartSystemError = ERROR_NOT_ENOUGH_MEMORY;
    EXPECT_EQ(StartThread(DoNothing, nullptr), nullptr);
    std::string reason = ThreadStartFailure();
    // The system's text, not errno's "No error" nor our own stand-in.
    EXPECT_NE(reason, std::strerror(0));
    EXPECT_NE(reason, "the system gave no reason");
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << "[" << reason << "]";
    EXPECT_NE(reason.back(), ' ') << "[" << reason << "]";
}

} // namespace
