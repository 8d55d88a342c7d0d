// The message sink and the shell-open handler: process-wide hooks in front of the system's own
// message box and shell open.

#include "platform/platform.h"
#include "platform/system_services.h"

#include <mutex>
#include <string>

namespace maridex::platform {

namespace {

// Routes message boxes and shell opens to a replaceable handler, and to the system services when
// none is set. Each handler and its context form a pair behind one mutex: a setter swaps both and
// hands back the old pair, so that a caller can restore it later.
std::mutex sinkLock;
MessageSink currentSink = nullptr;
void* currentContext = nullptr;

std::mutex shellLock;
ShellOpenHandler currentShellOpen = nullptr;
void* currentShellContext = nullptr;

}  // namespace

MessageSink setMessageSink(MessageSink sink, void* context, void** previousContext)
{
    std::lock_guard<std::mutex> hold(sinkLock);
    const MessageSink previous = currentSink;
    if (previousContext)
        *previousContext = currentContext;
    currentSink = sink;
    currentContext = context;
    return previous;
}

void showMessageBox(void* owner, const char* caption, const char* text)
{
    MessageSink sink = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(sinkLock);
        sink = currentSink;
        context = currentContext;
    }
    // The sink runs with the lock released, so it may call setMessageSink or showMessageBox itself
    // without deadlocking on the non-recursive mutex. A call already under way keeps using the old
    // context after a swap.
    if (sink) {
        sink(context, owner, caption ? caption : "", text ? text : "");
        return;
    }
    system::showMessageBox(owner, caption ? caption : "", text ? text : "");
}

ShellOpenHandler setShellOpenHandler(ShellOpenHandler handler, void* context, void** previousContext)
{
    std::lock_guard<std::mutex> hold(shellLock);
    const ShellOpenHandler previous = currentShellOpen;
    if (previousContext)
        *previousContext = currentShellContext;
    currentShellOpen = handler;
    currentShellContext = context;
    return previous;
}

bool shellOpen(std::string_view address)
{
    ShellOpenHandler handler = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> hold(shellLock);
        handler = currentShellOpen;
        context = currentShellContext;
    }
    if (handler) {
        // A string_view need not end in a zero, so the handler gets a terminated copy, valid until
        // it returns.
        const std::string text(address);
        return handler(context, text.c_str());
    }
    return system::shellOpen(address);
}

}  // namespace maridex::platform
