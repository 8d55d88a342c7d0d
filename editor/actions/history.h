// The document's history: each suspended-history run of an automation plug-in is one step. The
// step keeps a snapshot of the whole document (size, pixels, metadata) taken before the run, so a
// step that fails is undone exactly, and a step that succeeds is kept with its name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/files/document.h"

namespace maridex::editor {

struct HistoryStep {
    std::string name;
    std::int32_t result = 0;   // what the step's procedure answered
    bool undone = false;       // the procedure failed and the document was put back
};

struct History {
    std::vector<HistoryStep> steps;   // in the order they closed
};

using HistoryProcedure = std::int32_t (*)(void* context);

// Runs `procedure(context)` once as one step named `name`: when it answers anything but 0, the
// document is put back exactly as it was before. Answers the procedure's result, or mxOutOfMemory
// without running it when the snapshot cannot be had.
std::int32_t runHistoryStep(History& history, Document& document, const std::string& name,
                            HistoryProcedure procedure, void* context);

}  // namespace maridex::editor
