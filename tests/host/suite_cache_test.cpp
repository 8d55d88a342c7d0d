// The filter's result word for a code caught from the suite layer.

#include "host/suite_cache.h"

#include <gtest/gtest.h>

namespace maridex {
namespace {

TEST(ResultWord, OfACaughtCode)
{
    struct Case {
        std::int32_t code;
        std::int16_t word;
        bool wide;
    };
    for (const Case& c : {Case{-36, -36, false}, Case{mxOutOfMemory, mxOutOfMemory, false},
                          Case{INT16_MIN, INT16_MIN, false}, Case{INT16_MAX, INT16_MAX, false},
                          Case{MX_CODE_SUITE_UNAVAILABLE, 0x4E46, true},
                          Case{MX_CODE_NO_BASIC_SUITE, 0x726D, true},
                          // Low 16 bits of 0 would read as success.
                          Case{0x12340000, mxBadParameters, true}, Case{0, mxBadParameters, false}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(resultWordOf(c.code), c.word);
        EXPECT_EQ(codeIsWide(c.code), c.wide);
    }
}

}  // namespace
}  // namespace maridex
