// The headless platform: message boxes go to a sink, the processor count comes from the
// scheduler's affinity mask, shell open runs xdg-open, modules are found by address.

#include "platform/platform.h"
#include "platform/system_services.h"

#include <dlfcn.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

extern char** environ;

namespace maridex::platform {

namespace {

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

namespace {

std::atomic<std::int32_t> processorLimit{0};

std::int32_t systemProcessorCount()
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

}  // namespace

std::int32_t processorCount()
{
    const std::int32_t count = systemProcessorCount();
    const std::int32_t limit = processorLimit.load();
    return limit > 0 && limit < count ? limit : count;
}

void setProcessorLimit(std::int32_t limit)
{
    processorLimit.store(limit > 0 ? limit : 0);
}

namespace system {

void showMessageBox(void*, const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

bool shellOpen(std::string_view address)
{
    return openWithXdgOpen(address);
}

}  // namespace system

Module moduleContaining(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return static_cast<Module>(info.dli_fbase);
}

}  // namespace maridex::platform
