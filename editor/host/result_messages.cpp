// The codes of host/api/mx_base.h, the suites' and the descriptor procedures' own, and those the
// editor's procedures answer.

#include "editor/host/result_messages.h"

#include "editor/host/automation_host.h"
#include "editor/suites/channel_ports_suite.h"
#include "editor/actions/descriptors.h"
#include "editor/host/faults.h"
#include "host/api/mx_base.h"
#include "host/api/mx_basic_suite.h"

namespace maridex::editor {
namespace {

// Turns a result code into a clause for the user. resultSentence searches a constant table for the
// code and joins the row's meaning to the code in parentheses, which codeText writes either as a
// number or as four characters. A code without a row still gets a clause, so a caller needs no
// error path. Nothing here changes after start-up.
struct CodeMeaning {
    std::int32_t code;
    const char* meaning;
};

// The search stops at the first row that matches, so a code listed twice would show only its
// earlier meaning.
constexpr CodeMeaning meanings[] = {
    {mxNoError, "nothing went wrong"},
    {mxUserCancelled, "it was cancelled"},
    {mxOutOfMemory, "there was not enough memory"},
    {mxMissingParameter, "a parameter it needs was missing or could not be opened"},
    {descriptorTypeMismatch, "a value of its parameters has another type than the one it reads"},
    {actionControlNoSuchEvent, "no loaded plug-in answers the event it played"},
    {mxBadParameters, "its parameters could not be used"},
    {mxHostInsufficient, "the editor does not offer a service it needs"},
    {mxBadDocumentSize, "the document's size is more than it can handle"},
    {injectedAdvanceStateCode, "reading or writing the document's pixels failed (an input/output error)"},
    {MX_CODE_SUITE_UNAVAILABLE, "the editor does not offer a suite it needs"},
    {MX_CODE_NO_BASIC_SUITE, "the editor's basic suite was not available to it"},
    {MX_CODE_AUTOMATION_FAILED, "the automation plug-in met an unexpected error"},
};

// One row serves both codes. Should they ever differ, the build stops here instead of the channel
// read code being reported as unknown.
static_assert(injectedAdvanceStateCode == injectedChannelReadCode);

// The code as a number, or as its four characters when all of them are letters, digits or "!".
std::string codeText(std::int32_t code)
{
    // Unsigned, so the shifts below work on plain bits even for a negative code: -108 is
    // 0xFFFFFF94, whose first byte is not plain, and the result is "-108".
    const auto bits = static_cast<std::uint32_t>(code);
    std::string text;
    // The highest byte comes first: 0x5041524D gives 'PARM'.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((bits >> shift) & 0xFFu);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!';
        if (!plain)
            return std::to_string(code);
        text.push_back(c);
    }
    return "'" + text + "'";
}

}  // namespace

std::string resultSentence(std::int32_t code)
{
    for (const CodeMeaning& entry : meanings)
        if (entry.code == code)
            return std::string(entry.meaning) + " (result " + codeText(code) + ")";
    return "it gave a code the editor does not know (result " + codeText(code) + ")";
}

}  // namespace maridex::editor
