// A fixture with the built filter plug-in (MARIDEX_FILTER_PLUGIN) loaded into the editor's host
// and the messages it shows caught; after each test its state is released, no handle may be
// left, and the plug-in goes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "tests/support/message_capture.h"

namespace maridex::test_support {

class LoadedFilterPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(editor::loadPlugin(MARIDEX_FILTER_PLUGIN, plugin, error)) << error;
        messages.emplace();
    }

    void TearDown() override
    {
        messages.reset();
        editor::releasePluginState(services, plugin);
        EXPECT_EQ(services.handles.live.size(), 0u);
        editor::unloadPlugin(plugin);
    }

    // Each message shown so far as "caption: text".
    std::vector<std::string> shownMessages() const { return messages ? messages->lines() : std::vector<std::string>{}; }

    editor::HostServices services;
    editor::LoadedPlugin plugin{};
    std::optional<MessageCapture> messages;  // from loading to unloading
};

} // namespace maridex::test_support
