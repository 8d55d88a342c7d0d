/*
 * Formats a message into a stack buffer and hands it to the platform's box function.
 */
#include "host/plugin_messages.h"

#include <cstdarg>
#include <cstdio>

namespace maridex {

void PluginMessages::show(const char* format, ...) const
{
    // 512 bytes plus the terminating zero, which vsnprintf writes even when it cuts.
    char text[513];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    showBox_(owner_, caption_, text);
}

}  // namespace maridex
