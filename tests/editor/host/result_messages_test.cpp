// Result codes as the user reads them: each known code says what went wrong, four-character
// codes show their characters, and an unknown code is still a sentence with its number.

#include "editor/host/result_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "host/api/mx_base.h"
#include "host/api/mx_basic_suite.h"

namespace maridex::editor {
namespace {

TEST(ResultMessages, EveryCodeBecomesASentenceWithItsNumber)
{
    const struct {
        std::int32_t code;
        const char* sentence;
    } cases[] = {
        {mxOutOfMemory, "there was not enough memory (result -108)"},
        {-1720, "a value of its parameters has another type than the one it reads (result -1720)"},
        {mxBadParameters, "its parameters could not be used (result -30100)"},
        {mxHostInsufficient, "the editor does not offer a service it needs (result -30900)"},
        {MX_CODE_SUITE_UNAVAILABLE, "the editor does not offer a suite it needs (result '!SNF')"},
        {MX_CODE_AUTOMATION_FAILED, "the automation plug-in met an unexpected error (result 'PARM')"},
        {-4242, "it gave a code the editor does not know (result -4242)"},
        {0x41420A43, "it gave a code the editor does not know (result 1094847043)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultSentence(c.code), c.sentence) << c.code;
}

}  // namespace
}  // namespace maridex::editor
