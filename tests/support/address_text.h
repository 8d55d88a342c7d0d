// An address as a descriptor carries it in a text item: written with "%p".
#pragma once

#include <cstdio>
#include <string>

namespace maridex::test_support {

inline std::string addressText(const void* address)
{
    char text[64];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

}  // namespace maridex::test_support
