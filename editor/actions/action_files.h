// Action files: one recorded step, its event and descriptor, saved as JSON and replayed later.
//
//   {
//     "event": "MdxA",
//     "descriptor": {
//       "paK1": {"type": "float", "value": -0.1},
//       "caTo": {"type": "integer", "value": 0},
//       "intM": {"type": "enumerated", "enumType": "intT", "value": "biCu"},
//       "Wdth": {"type": "unitFloat", "unit": "#Rlt", "value": 864},
//       "name": {"type": "string", "value": "text"}
//     }
//   }
//
// Codes are four characters from space to '~'. Items keep their order. A file is read strictly:
// any member that is missing, unknown, of the wrong kind or out of range refuses the whole file
// with its line and the reason. Address keys ('exMa', 'exMo', 'exFo', 'prCo', 'prUn') carry
// memory addresses between plug-ins of one process, so a file that holds one is refused and they
// are never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/actions/descriptors.h"
#include "platform/atomic_file.h"

namespace maridex::editor {

// Files larger than this are refused before they are read.
inline constexpr std::size_t actionFileSizeLimit = 1 << 20;

struct ActionStep {
    MxFourCC event = 0;
    Descriptor descriptor;
    // The line of each descriptor item in the file it was read from; empty for a recorded step.
    std::vector<std::int64_t> itemLines;
};

struct ActionFileError {
    std::int64_t line = 0;   // 0 when the problem is not at a place in the text
    std::string reason;
};

bool isAddressKey(MxFourCC key);

// Reads an action file's text.
bool parseActionFile(std::string_view text, ActionStep& step, ActionFileError& error);

// The file's text; false with the reason when a code is not four printable characters or a
// number is not finite. Address keys are left out.
bool actionFileText(const ActionStep& step, std::string& text, std::string& error);

// "PATH:LINE: reason", or "PATH: reason" when the error has no line.
std::string placedActionFileError(const std::string& path, const ActionFileError& error);

// Reads a file; `error` is one line: "PATH:LINE: reason", or "PATH: reason".
bool readActionFile(const std::string& path, ActionStep& step, std::string& error);

// Writes a file through the atomic writer: a temporary file beside it, renamed into place when
// complete.
bool writeActionFile(const std::string& path, const ActionStep& step, std::string& error);

// Writes the file's text into a temporary made for it, which the caller then commits; on
// failure the temporary is removed.
bool writePreparedActionFile(platform::AtomicFile& output, const ActionStep& step, std::string& error);

}  // namespace maridex::editor
