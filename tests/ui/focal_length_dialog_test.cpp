// The focal length dialog run by a driver that types and clicks, and the remembered profile
// path on a settings store in a folder of the test's own.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/dialog_driver.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "ui/dialog_templates.h"
#include "ui/focal_length_dialog.h"
#include "ui/last_file.h"

namespace maridex::ui {
namespace {

using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

// Plays the user of each dialog that opens: it checks the opening state, then hands over to the
// test's script. A script that returns without clicking or closing leaves the dialog open, and the
// tests expect that to count as cancelled.
class Driver : public platform::DialogDriver {
public:
    std::function<void(platform::DialogUser&)> script;
    // Counts the dialogs opened, because the expectations in drive() prove nothing if it is not
    // called.
    int dialogs = 0;
    void drive(platform::DialogUser& user) override
    {
        ++dialogs;
        EXPECT_EQ(user.templateId(), focalLengthDialogId);
        // Nothing is filled in at the start, and the field has the focus.
        EXPECT_EQ(user.text(1030), "");
        EXPECT_EQ(user.focusedControl(), 1030);
        if (script)
            script(user);
    }
};

class FocalLengthDialogTest : public testing::Test {
protected:
    // The earlier driver is kept and put back in TearDown, so no pointer to this fixture's driver
    // outlives it.
    void SetUp() override { previous_ = platform::setDialogDriver(&driver); }
    void TearDown() override { platform::setDialogDriver(previous_); }
    Driver driver;

private:
    platform::DialogDriver* previous_ = nullptr;
};

TEST_F(FocalLengthDialogTest, OkTakesTheFieldAsTyped)
{
    struct Case {
        const char* typed;
        double focalLength;
    };
    const Case cases[] = {
        {"35", 35.0},
        {"", 0.0},  // an empty field sets 0
        {"-12.5", -12.5},
        {"abc", 0.0},
        {"18mm", 18.0},
        {"0", 0.0},
    };
    for (const Case& c : cases) {
        driver.script = [&](platform::DialogUser& user) {
            // The empty case types nothing, so OK reads the field as it opened.
            if (*c.typed) {
                ASSERT_TRUE(user.type(1030, c.typed));
            }
            ASSERT_TRUE(user.click(1));
        };
        // 50 differs from each expected result, so a dialog that left the number alone would fail
        // the cases that expect 0 as well.
        double focalLength = 50.0;
        EXPECT_EQ(FocalLengthDialog(focalLength), platform::dialogResultOk) << c.typed;
        EXPECT_EQ(focalLength, c.focalLength) << c.typed;
    }
}

TEST_F(FocalLengthDialogTest, OnlyTheFirst99CharactersAreRead)
{
    driver.script = [](platform::DialogUser& user) {
        // The 98 zeros put the "1" at character 99. Reading 99 characters gives 1, while reading
        // all 100 would give 12.
        user.type(1030, std::string(98, '0') + "12");  // the "2" is character 100
        user.click(1);
    };
    double focalLength = 0.0;
    FocalLengthDialog(focalLength);
    EXPECT_EQ(focalLength, 1.0);
}

TEST_F(FocalLengthDialogTest, CancelCloseBoxAndNoDriverChangeNothing)
{
    const std::function<void(platform::DialogUser&)> scripts[] = {
        [](platform::DialogUser& user) {
            user.type(1030, "35");
            user.click(2);
        },
        [](platform::DialogUser& user) {
            user.type(1030, "35");
            user.close();
        },
        [](platform::DialogUser& user) { user.type(1030, "35"); },  // left open
    };
    for (const auto& script : scripts) {
        driver.script = script;
        // Each script types 35 over a starting value of 50, so a typed number that slipped through
        // would show.
        double focalLength = 50.0;
        EXPECT_EQ(FocalLengthDialog(focalLength), platform::dialogResultCancel);
        EXPECT_EQ(focalLength, 50.0);
    }
    EXPECT_EQ(driver.dialogs, 3);

#ifndef _WIN32
    // Headless, a dialog without a driver is cancelled; on Windows it waits for its user.
    platform::setDialogDriver(nullptr);
    automation::AutomationState state;
    state.preview.exifFacts.focalLength = 24.0;
    EXPECT_FALSE(runFocalLengthDialog(state));
    EXPECT_EQ(state.preview.exifFacts.focalLength, 24.0);
    platform::setDialogDriver(&driver);
#endif
}

TEST_F(FocalLengthDialogTest, ReplacesTheFocalLengthOfTheCameraFacts)
{
    driver.script = [](platform::DialogUser& user) {
        user.type(1030, "35");
        user.click(1);
    };
    automation::AutomationState state;
    EXPECT_TRUE(runFocalLengthDialog(state));
    EXPECT_EQ(state.preview.exifFacts.focalLength, 35.0);
}

// The order of the members matters: configHome takes its value from folder.text(), so folder has
// to be built first. Destruction runs the other way, so the variable is put back before the folder
// is removed.
class LastFileTest : public testing::Test {
protected:
    ScratchFolder folder;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", folder.text()};
    automation::AutomationState state;
};

TEST_F(LastFileTest, FirstRunFindsNothingAndLeavesAnEmptyValueBehind)
{
    // False means that no value is stored. Once the empty buffer has been stored the same read
    // succeeds, so a missing value and an empty one stay distinct.
    EXPECT_FALSE(readLastFilePath(state));
    EXPECT_STREQ(state.lastFilePath, "");
    EXPECT_TRUE(storeLastFilePath(state));
    // The key is spelled out, so storing the path under another name fails here.
    EXPECT_EQ(platform::readSetting("Software\\Orvik\\Maridex\\LastFile"),
              std::optional<std::string>(""));
    EXPECT_TRUE(readLastFilePath(state));
    EXPECT_STREQ(state.lastFilePath, "");
}

TEST_F(LastFileTest, APathComesBackAsItsUtf8Bytes)
{
    const char* path = "/home/ana/Linsen/Zoom 18–55 ÄÖÜ 日本\\x.mrd";
    std::strcpy(state.lastFilePath, path);
    ASSERT_TRUE(storeLastFilePath(state));
    // A second state has not seen the path, so it can only come from the store.
    automation::AutomationState next;
    ASSERT_TRUE(readLastFilePath(next));
    EXPECT_STREQ(next.lastFilePath, path);
}

TEST_F(LastFileTest, AValueThatDoesNotFitLeavesTheBufferEmpty)
{
    // The capacity includes the terminating zero: capacity - 1 characters just fit, and one more
    // is refused whole instead of being cut. The buffer still holds the first value by then, so
    // the last check also shows that it is cleared.
    const std::size_t capacity = sizeof state.lastFilePath;
    ASSERT_TRUE(platform::writeSetting(lastFileKey, std::string(capacity - 1, 'a')));
    ASSERT_TRUE(readLastFilePath(state));
    EXPECT_EQ(std::strlen(state.lastFilePath), capacity - 1);

    ASSERT_TRUE(platform::writeSetting(lastFileKey, std::string(capacity, 'b')));
    EXPECT_FALSE(readLastFilePath(state));
    EXPECT_STREQ(state.lastFilePath, "");
}

}  // namespace
}  // namespace maridex::ui
