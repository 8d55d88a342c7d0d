// Result codes of plug-ins and host procedures as sentences for the user. A code never reaches
// the user on its own: what it means comes first, the number follows in parentheses for reports.
#pragma once

#include <cstdint>
#include <string>

namespace maridex::editor {

// What `code` says went wrong, as a clause that follows "failed: " or "answered that ", with the
// code at its end: "there was not enough memory (result -108)". Four-character codes are shown
// as such: "(result 'PARM')".
std::string resultSentence(std::int32_t code);

}  // namespace maridex::editor
