// The headless settings store in a configuration folder of the test's own.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace maridex::platform {
namespace {

using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

// Points XDG_CONFIG_HOME at a scratch folder, so that settingsFilePath, readSetting and
// writeSetting work on a file below it. The tests write through the store and read back, or put a
// file in place by hand and see what the store makes of it. What must hold on disk, such as mode,
// inode, line count and size, is checked on the file itself. The location test sets the variables
// itself and does without the fixture.
constexpr const char* lastFile = "Software\\Orvik\\Maridex\\LastFile";

class SettingsTest : public testing::Test {
protected:
    // Has to stay above configHome, whose initializer reads folder.text(). Members are destroyed
    // in reverse order, so the folder also outlives the variable that names it.
    ScratchFolder folder;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", folder.text() + "/config"};

    std::string storePath() const { return folder.text() + "/config/orvik-maridex/settings"; }
};

TEST_F(SettingsTest, MissingStoreReadsAsNothingAndTheFirstWriteMakesIt)
{
    EXPECT_EQ(settingsFilePath(), storePath());
    EXPECT_EQ(readSetting(lastFile), std::nullopt);
    // Neither the config folder nor the one below it has been made by the test, so the write has
    // to create both.
    ASSERT_TRUE(writeSetting(lastFile, ""));
    EXPECT_EQ(readSetting(lastFile), std::optional<std::string>(""));
    EXPECT_EQ(readSetting("Software\\Orvik\\Maridex"), std::nullopt);  // only whole key paths

    struct stat info {};
    ASSERT_EQ(stat(storePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, AnyValueSurvivesAndKeysKeepEachOther)
{
    using namespace std::string_literals;
    // The s suffix keeps the text after the embedded zero; a plain literal would be cut there on
    // conversion to std::string.
    const std::string values[] = {
        "/home/ana/Objektive/Zoom 18–55 ÄÖÜ 日本.mrd",
        "back\\slash = equals # hash",
        "line\nbreak\r\ttab\x7f and a zero \0 byte"s,
        "#starts like a comment",
    };
    ASSERT_TRUE(writeSetting("Other\\Key=With#Signs", "kept"));
    for (const std::string& value : values) {
        ASSERT_TRUE(writeSetting(lastFile, value));
        EXPECT_EQ(readSetting(lastFile), std::optional<std::string>(value));
    }
    EXPECT_EQ(readSetting("Other\\Key=With#Signs"), std::optional<std::string>("kept"));

    // One line per key, readable as text.
    std::ifstream file(storePath());
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    // Five writes went to two keys, so a store that appended a line per write would exceed three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(SettingsTest, WritesReplaceTheFileWholeThroughARename)
{
    ASSERT_TRUE(writeSetting(lastFile, "first"));
    struct stat before {};
    // The old file still exists while its replacement is made, so the two cannot share an inode
    // number. Truncating and rewriting in place would keep the number.
    ASSERT_EQ(stat(storePath().c_str(), &before), 0);
    ASSERT_TRUE(writeSetting(lastFile, "second"));
    struct stat after {};
    ASSERT_EQ(stat(storePath().c_str(), &after), 0);
    // A new file took the old one's name; nothing was written into the old file.
    EXPECT_NE(before.st_ino, after.st_ino);
    // No temporary file is left behind.
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.text() + "/config/orvik-maridex")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "settings" || name == "settings.lock") << name;
    }
}

TEST_F(SettingsTest, BrokenLinesAreSkipped)
{
    std::filesystem::create_directories(folder.text() + "/config/orvik-maridex");
    {
        // The inner block closes the stream, so the bytes are in the file before the first read.
        std::ofstream file(storePath());
        // On disk the last line is Good\\Key=v\x41lue\= and reads as key Good\Key with value
        // vAlue=, since \x41 is A and the escaped equals sign belongs to the value. The lines
        // before it have an unknown escape, an empty key and a hex escape with one digit.
        file << "# comment\nno equals sign\nbad\\qescape=1\n=no key\ncut\\x4=1\n"
                "Good\\\\Key=v\\x41lue\\=\n";
    }
    EXPECT_EQ(readSetting("Good\\Key"), std::optional<std::string>("vAlue="));
    EXPECT_EQ(readSetting("bad\\qescape"), std::nullopt);
    EXPECT_EQ(readSetting("cut"), std::nullopt);
    // Writing keeps what did parse.
    ASSERT_TRUE(writeSetting(lastFile, "x"));
    EXPECT_EQ(readSetting("Good\\Key"), std::optional<std::string>("vAlue="));
}

TEST_F(SettingsTest, AStoreThatCannotBeReadIsLeftAlone)
{
    // Too large to be a settings file: reading it fails, so a write must not replace it.
    std::filesystem::create_directories(folder.text() + "/config/orvik-maridex");
    const std::uintmax_t size = 16 * 1024 * 1024 + 1;
    {
        std::ofstream file(storePath());
        file << "Key=kept\n";
    }
    // Growing the file leaves the Key line intact at its start, so the failed read below comes
    // from the size and not from lost text.
    std::filesystem::resize_file(storePath(), size);
    EXPECT_EQ(readSetting("Key"), std::nullopt);
    EXPECT_FALSE(writeSetting(lastFile, "would lose Key"));
    EXPECT_EQ(std::filesystem::file_size(storePath()), size);
}

TEST(SettingsLocation, FollowsTheConfigurationFolderRules)
{
    ScratchFolder folder;
    {
        ScopedEnvironment configHome("XDG_CONFIG_HOME", std::string("relative/config"));
        ScopedEnvironment home("HOME", folder.text());
        // A relative configuration folder is ignored.
        EXPECT_EQ(settingsFilePath(), folder.text() + "/.config/orvik-maridex/settings");
        ASSERT_TRUE(writeSetting("A", "b"));
        EXPECT_TRUE(std::filesystem::exists(folder.text() + "/.config/orvik-maridex/settings"));
    }
    {
        ScopedEnvironment configHome("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnvironment home("HOME", std::nullopt);
        // With neither variable to build on, the path is empty, and reads and writes fail instead
        // of falling back to some other folder.
        EXPECT_EQ(settingsFilePath(), "");
        EXPECT_FALSE(writeSetting("A", "b"));
        EXPECT_EQ(readSetting("A"), std::nullopt);
    }
}

}  // namespace
}  // namespace maridex::platform
