// One history step around a procedure that changes the document.

#include "editor/actions/history.h"

#include <new>
#include <utility>

#include "host/api/mx_base.h"

namespace maridex::editor {

std::int32_t runHistoryStep(History& history, Document& document, const std::string& name,
                            HistoryProcedure procedure, void* context)
{
    if (procedure == nullptr)
        return mxBadParameters;
    Document snapshot;
    HistoryStep step;
    try {
        snapshot = document;
        step.name = name;
        history.steps.reserve(history.steps.size() + 1);
    } catch (const std::bad_alloc&) {
        return mxOutOfMemory;
    }
    step.result = procedure(context);
    if (step.result != mxNoError) {
        document = std::move(snapshot);
        step.undone = true;
    }
    history.steps.push_back(std::move(step));
    return history.steps.back().result;
}

}  // namespace maridex::editor
