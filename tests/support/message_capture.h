// Catches the message boxes shown through the platform's message sink while it lives; the sink
// that was there before comes back after it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace maridex::test_support {

struct ShownMessage {
    std::string caption;
    std::string text;
};

class MessageCapture {
public:
    MessageCapture() { previous_ = platform::setMessageSink(&MessageCapture::capture, this, &previousContext_); }
    ~MessageCapture() { platform::setMessageSink(previous_, previousContext_); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // The texts alone, and each message as "caption: text".
    std::vector<std::string> texts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& message : shown)
            texts.push_back(message.text);
        return texts;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> lines;
        for (const ShownMessage& message : shown)
            lines.push_back(message.caption + ": " + message.text);
        return lines;
    }

    std::vector<ShownMessage> shown;

private:
    static void capture(void* context, void*, const char* caption, const char* text)
    {
        static_cast<MessageCapture*>(context)->shown.push_back({caption, text});
    }

    platform::MessageSink previous_ = nullptr;
    void* previousContext_ = nullptr;
};

}  // namespace maridex::test_support
