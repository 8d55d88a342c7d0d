// The headless platform: message boxes go to a sink, the processor count comes from the
// scheduler's affinity mask.

#include "platform/platform.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace maridex::platform {

namespace {

std::mutex sinkLock;
MessageSink currentSink = nullptr;
void* currentContext = nullptr;

}  // namespace

std::int32_t processorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::int32_t>(online) : 1;
}

MessageSink setMessageSink(MessageSink sink, void* context)
{
    std::lock_guard<std::mutex> hold(sinkLock);
    const MessageSink previous = currentSink;
    currentSink = sink;
    currentContext = context;
    return previous;
}

void showMessageBox(void* owner, const char* caption, const char* text)
{
    MessageSink sink = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(sinkLock);
        sink = currentSink;
        context = currentContext;
    }
    if (sink) {
        sink(context, owner, caption ? caption : "", text ? text : "");
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

}  // namespace maridex::platform
