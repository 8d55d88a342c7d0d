/*
 * Formats a message into a fixed buffer and shows it in a box owned by the window last set, which
 * is kept module-wide between calls.
 */
#include "automation/automation_messages.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace maridex::automation {

namespace {

void* messageOwner = nullptr;

}  // namespace

void setMessageOwner(void* owner)
{
    messageOwner = owner;
}

void showMessage(const char* format, ...)
{
    // Room for 512 characters and the terminator, which vsnprintf writes even when it cuts.
    char text[513];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    platform::showMessageBox(messageOwner, automationCaption, text);
}

}  // namespace maridex::automation
