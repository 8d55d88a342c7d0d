// A fixture with the built filter plug-in (MARIDEX_FILTER_PLUGIN) loaded into the editor's host,
// the messages it shows caught; after each test no handle may be left and the plug-in goes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/filter_host.h"
#include "editor/plugin_loader.h"
#include "platform/platform.h"

namespace maridex::test_support {

class LoadedFilterPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(editor::loadPlugin(MARIDEX_FILTER_PLUGIN, plugin, error)) << error;
        previousSink = platform::setMessageSink(captureMessage, this, &previousContext);
    }

    void TearDown() override
    {
        platform::setMessageSink(previousSink, previousContext);
        editor::releasePluginState(services, plugin);
        EXPECT_EQ(services.handles.live.size(), 0u);
        editor::unloadPlugin(plugin);
    }

    editor::HostServices services;
    editor::LoadedPlugin plugin{};
    std::vector<std::string> shownMessages;  // "caption: text"

private:
    static void captureMessage(void* context, void*, const char* caption, const char* text)
    {
        static_cast<LoadedFilterPlugin*>(context)->shownMessages.push_back(std::string(caption) + ": " + text);
    }

    platform::MessageSink previousSink = nullptr;
    void* previousContext = nullptr;
};

} // namespace maridex::test_support
