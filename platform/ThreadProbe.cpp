// A thread that does nothing, started to ask the system whether it has one to give.
#include "ThreadProbe.h"

#include "Thread.h"

namespace {

unsigned DoNothing(void*) {
    return 0;
}

} // namespace

const char* NoThreadReason() {
    ThreadHandle probe = StartThread(DoNothing, nullptr);
    if (!probe)
        return ThreadStartFailure();
    WaitThread(probe);
    ReleaseThread(probe);
    return nullptr;
}
