// Connecting a plug-in's copy of the platform to its host's: the host's side of the record, what
// the plug-in keeps of it, and the driver through which the plug-in's dialogs reach the host's.

#include "platform/platform_connection.h"
#include "platform/win32/dialogs_internal.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>

namespace maridex::platform {

namespace {

void noteFailure(const char* what)
{
    std::fprintf(stderr, "dialog driver: %s\n", what);
}

// Host side. Nothing may be thrown back into the plug-in.
bool hostDriverRegistered()
{
    return win32::dialogDriverRegistered();
}

void hostDrive(DialogUser* user)
{
    DialogDriver* driver = win32::activeDialogDriver();
    if (!driver || !user)
        return;
    try {
        driver->drive(*user);
    } catch (const std::exception& failure) {
        noteFailure(failure.what());
    } catch (...) {
        noteFailure("failed");
    }
}

bool hostChooseFile(const OpenFileRequest* request, std::string* path)
{
    DialogDriver* driver = win32::activeDialogDriver();
    if (!driver || !request || !path)
        return false;
    try {
        std::optional<std::string> answer = driver->chooseFile(*request);
        if (!answer)
            return false;
        *path = std::move(*answer);
        return true;
    } catch (const std::exception& failure) {
        noteFailure(failure.what());
    } catch (...) {
        noteFailure("failed");
    }
    return false;
}

void hostShowMessageBox(void* owner, const char* caption, const char* text)
{
    try {
        showMessageBox(owner, caption, text);
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    }
}

bool hostShellOpen(const char* address)
{
    try {
        return address && shellOpen(address);
    } catch (...) {
        return false;
    }
}

std::int64_t hostVirtualTime()
{
    return virtualTime();
}

void hostSetVirtualTime(std::int64_t milliseconds)
{
    win32::setVirtualTime(milliseconds);
}

const PlatformConnection hostSide = {
    sizeof(PlatformConnection), platformConnectionVersion, hostDriverRegistered, hostDrive, hostChooseFile,
    hostShowMessageBox, hostShellOpen, hostVirtualTime, hostSetVirtualTime,
};

// Plug-in side: the host's record, taken once.
PlatformConnection taken{};
std::atomic<const PlatformConnection*> host{nullptr};

// Stands in for the host's driver in this copy; asks the host afresh on every call.
class HostDriver final : public DialogDriver {
public:
    void drive(DialogUser& user) override
    {
        if (const PlatformConnection* connection = host.load())
            connection->drive(&user);
    }

    std::optional<std::string> chooseFile(const OpenFileRequest& request) override
    {
        const PlatformConnection* connection = host.load();
        std::string path;
        if (!connection || !connection->chooseFile(&request, &path))
            return std::nullopt;
        return path;
    }
};

HostDriver hostDriver;

}  // namespace

bool connectPlatformOf(Module module)
{
    if (!module || module == moduleContaining(reinterpret_cast<const void*>(&connectPlatformOf)))
        return false;
    const FARPROC found = GetProcAddress(reinterpret_cast<HMODULE>(module), connectPlatformExport);
    if (!found)
        return false;
    const auto connect = reinterpret_cast<ConnectPlatformFunction>(reinterpret_cast<void*>(found));
    return connect(&hostSide) != 0;
}

bool acceptPlatformConnection(const PlatformConnection* connection)
{
    if (!connection || connection->version != platformConnectionVersion ||
        connection->size < sizeof(PlatformConnection))
        return false;
    if (!connection->driverRegistered || !connection->drive || !connection->chooseFile ||
        !connection->showMessageBox || !connection->shellOpen || !connection->virtualTime ||
        !connection->setVirtualTime)
        return false;
    // One host per process: a second connection (the plug-in loaded again) changes nothing.
    if (host.load())
        return true;
    std::memcpy(&taken, connection, sizeof taken);
    taken.size = sizeof taken;
    host.store(&taken);
    return true;
}

const PlatformConnection* hostPlatform()
{
    return host.load();
}

namespace win32 {

DialogDriver* connectedDriver()
{
    const PlatformConnection* connection = host.load();
    return connection && connection->driverRegistered() ? &hostDriver : nullptr;
}

}  // namespace win32

}  // namespace maridex::platform
