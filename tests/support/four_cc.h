// A four-character code written as its text: fourCC("MdxF").
#pragma once

#include "host/api/mx_base.h"

namespace maridex::test_support {

constexpr MxFourCC fourCC(const char (&text)[5])
{
    return MX_FOURCC(text[0], text[1], text[2], text[3]);
}

}  // namespace maridex::test_support
