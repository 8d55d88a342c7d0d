// What the dialog tests share: a filter that paints what it is asked for, a user who follows a
// script per dialog, and a fixture that prepares a run on a small document of the test host,
// with its own settings folder, message capture and shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_run.h"
#include "automation/fake_automation_host.h"
#include "tests/support/message_capture.h"
#include "platform/dialog_driver.h"
#include "platform/platform.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "ui/dialog_templates.h"
#include "ui/main_dialog.h"
#include "host/api/mx_events.h"

namespace maridex::ui::testing {

using automation::testing::FakeAutomationHost;
using automation::testing::fourCC;
using platform::DialogUser;

// The colours the filter paints its two pictures in, blue, green, red.
inline constexpr std::uint8_t uncorrectedColour[3] = {10, 20, 30};
inline constexpr std::uint8_t correctedColour[3] = {200, 150, 100};
inline constexpr std::uint8_t backgroundGrey = 128;

inline constexpr const char* cameraMake = "Orvik";
inline constexpr const char* cameraModel = "Studio 24";
inline constexpr double cameraFocalLength = 35.0;

// One preview request as the filter received it.
struct ServedRequest {
    bool uncorrected;  // the record was given and wanted a picture
    bool corrected;
    bool cameraFacts;  // the camera fact addresses were given
    std::int32_t width;  // of the record whose picture is wanted
    std::int32_t height;
    std::int32_t rowBytes;
    std::int32_t answer;
};

// Wraps the test host's action control suite: a served preview request paints the wanted records
// in their colours and writes the camera facts, as the filter would.
class PaintingFilter {
public:
    explicit PaintingFilter(FakeAutomationHost& host) : host_(host)
    {
        current() = this;
        originalAcquire_ = host.basicSuite.acquireSuite;
        host.basicSuite.acquireSuite = &acquireSuite;
    }
    ~PaintingFilter()
    {
        host_.basicSuite.acquireSuite = originalAcquire_;
        current() = nullptr;
    }
    PaintingFilter(const PaintingFilter&) = delete;
    PaintingFilter& operator=(const PaintingFilter&) = delete;

    std::vector<ServedRequest> requests;
    // Runs once inside the next request, before the filter answers.
    std::function<void()> duringNextRequest;

private:
    static PaintingFilter*& current()
    {
        static PaintingFilter* filter = nullptr;
        return filter;
    }

    static void* address(const editor::Descriptor& descriptor, const char (&key)[5])
    {
        const editor::DescriptorItem* item = editor::findItem(descriptor, fourCC(key));
        void* pointer = nullptr;
        if (item == nullptr || std::sscanf(item->text.c_str(), "%p", &pointer) != 1)
            return nullptr;
        return pointer;
    }

    static void paint(MxPreviewRequest& record, const std::uint8_t (&colour)[3])
    {
        for (std::int32_t row = 0; row < record.height; ++row)
            for (std::int32_t column = 0; column < record.width; ++column)
                std::memcpy(record.pixels + static_cast<std::size_t>(row) * record.rowBytes + column * 3u, colour, 3);
    }

    static std::int32_t MX_CALL play(MxDescriptor* result, MxFourCC event, MxDescriptor descriptor,
                                     std::int32_t dialogOptions)
    {
        PaintingFilter& self = *current();
        const editor::Descriptor& played = *FakeAutomationHost::descriptorOf(descriptor);
        auto* uncorrected = static_cast<MxPreviewRequest*>(address(played, "prUn"));
        auto* corrected = static_cast<MxPreviewRequest*>(address(played, "prCo"));
        auto* make = static_cast<char*>(address(played, "exMa"));
        auto* model = static_cast<char*>(address(played, "exMo"));
        auto* focalLength = static_cast<double*>(address(played, "exFo"));
        const bool isRequest = event == fourCC("MdxF") && (uncorrected != nullptr || corrected != nullptr);
        const bool wantsUncorrected = uncorrected != nullptr && uncorrected->requested;
        const bool wantsCorrected = corrected != nullptr && corrected->requested;
        if (isRequest && self.duringNextRequest) {
            const std::function<void()> during = std::move(self.duringNextRequest);
            self.duringNextRequest = nullptr;
            during();
        }

        const std::int32_t answer = self.control_.originalPlay(result, event, descriptor, dialogOptions);
        if (!isRequest)
            return answer;
        if (answer == mxUserCancelled) {
            if (wantsUncorrected)
                paint(*uncorrected, uncorrectedColour);
            if (wantsCorrected)
                paint(*corrected, correctedColour);
            if (make != nullptr && model != nullptr && focalLength != nullptr) {
                std::snprintf(make, mxExifTextCapacity, "%s", cameraMake);
                std::snprintf(model, mxExifTextCapacity, "%s", cameraModel);
                *focalLength = cameraFocalLength;
            }
        }
        const MxPreviewRequest* shown = wantsCorrected || uncorrected == nullptr ? corrected : uncorrected;
        self.requests.push_back({wantsUncorrected, wantsCorrected, make != nullptr, shown->width, shown->height,
                                 shown->rowBytes, answer});
        return answer;
    }

    static std::int32_t MX_CALL acquireSuite(const char* name, std::int32_t version, const void** suite)
    {
        PaintingFilter& self = *current();
        const std::int32_t status = self.originalAcquire_(name, version, suite);
        if (status == 0 && std::strcmp(name, MX_ACTION_CONTROL_SUITE_NAME) == 0) {
            const auto* original = static_cast<const MxActionControlSuite2*>(*suite);
            self.control_.suite = *original;
            self.control_.originalPlay = original->play;
            self.control_.suite.play = &play;
            *suite = &self.control_.suite;
        }
        return status;
    }

    struct WrappedControl {
        MxActionControlSuite2 suite{};
        decltype(MxActionControlSuite2::play) originalPlay = nullptr;
    };

    FakeAutomationHost& host_;
    decltype(MxBasicSuite::acquireSuite) originalAcquire_ = nullptr;
    WrappedControl control_;
};

// Acts as the user: a script for the main dialog and one for the focal length dialog, and the
// answer to the open-file dialog.
class ScriptedUser final : public platform::DialogDriver {
public:
    ScriptedUser() { previous_ = platform::setDialogDriver(this); }
    ~ScriptedUser() override { platform::setDialogDriver(previous_); }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    std::function<void(DialogUser&)> mainDialog;
    std::function<void(DialogUser&)> focalLengthDialog;
    std::optional<std::string> chosenFile;
    std::vector<platform::OpenFileRequest> fileRequests;

    void drive(DialogUser& user) override
    {
        if (user.templateId() == mainDialogId && mainDialog)
            mainDialog(user);
        else if (user.templateId() == focalLengthDialogId && focalLengthDialog)
            focalLengthDialog(user);
    }

    std::optional<std::string> chooseFile(const platform::OpenFileRequest& request) override
    {
        fileRequests.push_back(request);
        return chosenFile;
    }

private:
    platform::DialogDriver* previous_ = nullptr;
};

// The picture of the dialog's preview window as last painted.
inline platform::WindowPicture previewPicture(const DialogUser& user)
{
    const std::vector<platform::Window> children = user.childWindows();
    return children.empty() ? platform::WindowPicture{} : platform::windowPicture(children.front());
}

inline bool pixelIs(const platform::WindowPicture& picture, std::int32_t x, std::int32_t y,
                    const std::uint8_t (&colour)[3])
{
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return false;
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 3;
    return std::memcmp(&picture.pixels[at], colour, 3) == 0;
}

// Whether every pixel outside `inside` is the background grey.
inline bool greyOutside(const platform::WindowPicture& picture, platform::Rect inside)
{
    const std::uint8_t grey[3] = {backgroundGrey, backgroundGrey, backgroundGrey};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const bool within = x >= inside.x && x < inside.x + inside.width && y >= inside.y &&
                                y < inside.y + inside.height;
            if (!within && !pixelIs(picture, x, y, grey))
                return false;
        }
    }
    return true;
}

// A run on a 100 x 50 document of the test host, prepared as the run flow prepares it, in a
// settings folder of its own.
class DialogTest : public ::testing::Test {
protected:
    DialogTest()
    {
        previousShell_ = platform::setShellOpenHandler(&shellOpen, this);

        host.width = 100;
        host.height = 50;
        state.parameters = &parameters;
        prepareRun();
    }

    ~DialogTest() override
    {
        releaseSuites(state.suites);
        EXPECT_EQ(host.heldSuites, 0);
        EXPECT_EQ(host.liveDescriptors, host.recorded() ? 1 : 0);
        EXPECT_EQ(state.preview.uncorrected.pixels, nullptr);
        EXPECT_EQ(state.preview.corrected.pixels, nullptr);
        platform::setShellOpenHandler(previousShell_, nullptr);
    }

    // What a run does before it shows the dialog: defaults and the document.
    void prepareRun()
    {
        setBasicSuite(state.suites, &host.basicSuite);
        automation::setDefaultParameters(parameters);
        automation::initFromDocument(state);
        ASSERT_EQ(state.runStatus, 0);
    }

    bool runDialog(std::function<void(DialogUser&)> script)
    {
        user.mainDialog = std::move(script);
        return runMainDialog(state);
    }

    std::vector<std::string> shownTexts() const { return messages.texts(); }

    std::size_t timesShown(const std::string& text) const
    {
        std::size_t count = 0;
        for (const test_support::ShownMessage& message : messages.shown)
            count += message.text == text;
        return count;
    }

    // A file in the test's folder.
    std::string writeFile(const std::string& name, const std::string& text) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    const std::string& folder() const { return folder_; }

    test_support::MessageCapture messages;
    FakeAutomationHost host;
    PaintingFilter filter{host};
    ScriptedUser user;
    AutomationParameters parameters{};
    automation::AutomationState state;

    std::vector<std::string> openedAddresses;
    bool shellSucceeds = true;

private:
    static bool shellOpen(void* context, const char* address)
    {
        auto* self = static_cast<DialogTest*>(context);
        self->openedAddresses.push_back(address);
        return self->shellSucceeds;
    }

    // The settings store's folder, set before the test's own members are made.
    const test_support::ScratchFolder settingsFolder_;
    const std::string& folder_ = settingsFolder_.text();
    const test_support::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", settingsFolder_.text()};
    platform::ShellOpenHandler previousShell_ = nullptr;
};

}  // namespace maridex::ui::testing
