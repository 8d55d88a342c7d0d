// Captures the message boxes shown while it lives.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace maridex::automation {

// Puts a sink of its own in place of the platform's message sink while one object lives, and lists
// the caption and text of each message in the order raised.
struct ShownMessage {
    std::string caption;
    std::string text;
};

class MessageCapture {
public:
    MessageCapture() { previous_ = platform::setMessageSink(&MessageCapture::capture, this); }
    ~MessageCapture() { platform::setMessageSink(previous_, nullptr); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Holds copies, so a test can read them after the call that raised the message.
    std::vector<ShownMessage> shown;

private:
    static void capture(void* context, void*, const char* caption, const char* text)
    {
        static_cast<MessageCapture*>(context)->shown.push_back({caption, text});
    }

    platform::MessageSink previous_ = nullptr;
};

}  // namespace maridex::automation
