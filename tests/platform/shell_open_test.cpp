// Shell open: a handler of the tests' own, and the default run against an xdg-open of the
// tests' own on a PATH that holds only it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::platform {
namespace {

using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

bool recordAddress(void* context, const char* address)
{
    static_cast<std::vector<std::string>*>(context)->push_back(address);
    return true;
}

TEST(ShellOpen, AReplacedHandlerGetsEveryAddress)
{
    std::vector<std::string> opened;
    const ShellOpenHandler previous = setShellOpenHandler(&recordAddress, &opened);
    EXPECT_TRUE(shellOpen("https://example.org/help"));
    setShellOpenHandler(previous, nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/help"});
}

TEST(ShellOpen, FailsWithoutXdgOpen)
{
    ScratchFolder empty;
    ScopedEnvironment path("PATH", empty.text());
    EXPECT_FALSE(shellOpen("https://example.org/"));
}

TEST(ShellOpen, RunsXdgOpenWithTheAddressAsItsOnlyArgument)
{
    ScratchFolder folder;
    const std::string log = folder.text() + "/arguments";
    const std::string program = folder.text() + "/xdg-open";
    {
        std::ofstream script(program);
        // Writes its arguments one per line; exits 1 for an address ending in "fail".
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log
               << "'; done\ncase \"$1\" in *fail) exit 1;; esac\nexit 0\n";
    }
    chmod(program.c_str(), 0700);
    const std::string path = folder.text() + ":/usr/bin:/bin";
    ScopedEnvironment pathVariable("PATH", path);

    const std::string tricky = "https://example.org/a b;$(touch " + folder.text() + "/x)'\"";
    EXPECT_TRUE(shellOpen(tricky));
    EXPECT_FALSE(shellOpen("https://example.org/fail"));
    // Refused before anything runs.
    EXPECT_FALSE(shellOpen(""));
    EXPECT_FALSE(shellOpen("--help"));

    std::ifstream file(log);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), tricky + "\nhttps://example.org/fail\n");
    EXPECT_FALSE(std::filesystem::exists(folder.text() + "/x"));  // no shell read the address
}

TEST(Modules, TheLibraryOfAnAddressIsFound)
{
    EXPECT_NE(moduleContaining(reinterpret_cast<const void*>(&shellOpen)), nullptr);
    EXPECT_NE(moduleContaining(reinterpret_cast<const void*>(&shellOpen)),
              moduleContaining(reinterpret_cast<const void*>(&recordAddress)));
    EXPECT_EQ(moduleContaining(nullptr), nullptr);
}

}  // namespace
}  // namespace maridex::platform
