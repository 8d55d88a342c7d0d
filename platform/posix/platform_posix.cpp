// The headless platform: message boxes go to a sink, the processor count comes from the
// scheduler's affinity mask, shell open runs xdg-open, modules are found by address.

#include "platform/platform.h"

#include <dlfcn.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

extern char** environ;

namespace maridex::platform {

namespace {

std::mutex sinkLock;
MessageSink currentSink = nullptr;
void* currentContext = nullptr;

std::mutex shellLock;
ShellOpenHandler currentShellOpen = nullptr;
void* currentShellContext = nullptr;

// Runs "xdg-open address" without a shell and waits for it: xdg-open hands the address to the
// user's program and returns.
bool openWithXdgOpen(std::string_view address)
{
    // An address that xdg-open would take as an option, or one a C string cannot carry.
    if (address.empty() || address.front() == '-' ||
        address.find('\0') != std::string_view::npos)
        return false;
    std::string program = "xdg-open";
    std::string argument(address);
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

ShellOpenHandler setShellOpenHandler(ShellOpenHandler handler, void* context)
{
    std::lock_guard<std::mutex> hold(shellLock);
    const ShellOpenHandler previous = currentShellOpen;
    currentShellOpen = handler;
    currentShellContext = context;
    return previous;
}

bool shellOpen(std::string_view address)
{
    ShellOpenHandler handler = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(shellLock);
        handler = currentShellOpen;
        context = currentShellContext;
    }
    if (handler) {
        const std::string text(address);
        return handler(context, text.c_str());
    }
    return openWithXdgOpen(address);
}

Module moduleContaining(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<Module>(info.dli_fbase);
}

}  // namespace maridex::platform
