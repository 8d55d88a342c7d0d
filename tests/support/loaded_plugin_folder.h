// A fixture with the built plug-ins folder (MARIDEX_PLUGIN_FOLDER) loaded into the editor's host:
// the automation plug-in found and the filter it plays beside it, the messages they show caught;
// after each test every plug-in's state is released, no handle may be left, and the plug-ins go.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/host/filter_host.h"
#include "editor/host/plugin_loader.h"
#include "tests/support/message_capture.h"

namespace maridex::test_support {

class LoadedPluginFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = editor::loadPluginFolder(MARIDEX_PLUGIN_FOLDER);
        automation = editor::findPluginByEvent(plugins, MX_FOURCC('M', 'd', 'x', 'A'));
        ASSERT_NE(automation, nullptr) << "no automation plug-in in " << MARIDEX_PLUGIN_FOLDER;
        ASSERT_NE(editor::findPluginByEvent(plugins, MX_FOURCC('M', 'd', 'x', 'F')), nullptr);
        messages.emplace();
    }

    void TearDown() override
    {
        messages.reset();
        for (auto& loaded : plugins.plugins)
            editor::releasePluginState(services, *loaded);
        EXPECT_TRUE(services.handles.live.empty());
        editor::unloadPlugins(plugins);
    }

    // The texts shown so far.
    std::vector<std::string> shownTexts() const { return messages ? messages->texts() : std::vector<std::string>{}; }

    editor::HostServices services;
    editor::PluginSet plugins;
    editor::LoadedPlugin* automation = nullptr;
    std::optional<MessageCapture> messages;  // from loading to unloading
};

} // namespace maridex::test_support
