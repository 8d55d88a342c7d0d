// What a copy of the platform takes as its host's record, and which modules a host connects.
// Only refusals are tried here: a record that is taken stays for the life of the process.

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/platform_connection.h"

namespace maridex::platform {
namespace {

bool noDriver() { return false; }
void drive(DialogUser*) {}
bool choose(const OpenFileRequest*, std::string*) { return false; }
void show(void*, const char*, const char*) {}
bool open(const char*) { return false; }
std::int64_t now() { return 0; }
void setNow(std::int64_t) {}

PlatformConnection complete()
{
    return {sizeof(PlatformConnection), platformConnectionVersion, noDriver, drive, choose, show, open, now, setNow};
}

TEST(PlatformConnection, RecordsOfAnotherVersionTooShortOrIncompleteAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(PlatformConnection&);
    };
    const Case cases[] = {
        {"an unknown version", [](PlatformConnection& record) { record.version = platformConnectionVersion + 1; }},
        {"version zero", [](PlatformConnection& record) { record.version = 0; }},
        {"too short", [](PlatformConnection& record) { record.size = sizeof(PlatformConnection) - sizeof(void*); }},
        {"no driver lookup", [](PlatformConnection& record) { record.driverRegistered = nullptr; }},
        {"no message box", [](PlatformConnection& record) { record.showMessageBox = nullptr; }},
        {"no clock setter", [](PlatformConnection& record) { record.setVirtualTime = nullptr; }},
    };
    for (const Case& each : cases) {
        PlatformConnection record = complete();
        each.spoil(record);
        EXPECT_FALSE(acceptPlatformConnection(&record)) << each.what;
    }
    EXPECT_FALSE(acceptPlatformConnection(nullptr));
    EXPECT_EQ(hostPlatform(), nullptr);
}

TEST(PlatformConnection, AModuleWithoutTheExportIsNotConnected)
{
    EXPECT_FALSE(connectPlatformOf(nullptr));
    // A module that is not one of ours keeps to the system.
    EXPECT_FALSE(connectPlatformOf(reinterpret_cast<Module>(GetModuleHandleW(L"kernel32.dll"))));
    EXPECT_EQ(hostPlatform(), nullptr);
}

}  // namespace
}  // namespace maridex::platform
