// The action control suite of an automation run: a history step around a procedure, the target
// document's descriptor, events found by the scope text of a plug-in's terminology, and plays.
//
// References must be live and name the target document ('Dcmn', 'Ordn', 'Trgt'); descriptors
// must be live. A bad token, a null pointer where an answer goes, dialog options other than 0, 1
// and 2, or any call outside a run answer mxBadParameters; an event that is not to be had answers
// actionControlNoSuchEvent. Outputs are cleared first, so a failed call never hands out a token.
//
// The document's descriptor holds 'Rslt' (unit float '#Rsl', pixels per inch) and 'Wdth' and
// 'Hght' (unit floats '#Pxl').
#pragma once

#include <cstddef>

#include "host/api/mx_suites.h"

namespace maridex::editor {

// Step names longer than this are cut.
inline constexpr std::size_t historyStepNameLimit = 1024;

const MxActionControlSuite2& actionControlSuite();

}  // namespace maridex::editor
