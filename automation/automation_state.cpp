/*
 * Holds the module's single state and adapts the canvas geometry functions to it. One wrapper
 * writes the computed expansions and the fitted size back into the state; the other judges
 * whatever expansions the parameter block holds at that moment, so they must be current before the
 * size is checked.
 */
#include "automation/automation_state.h"

#include "automation/automation_messages.h"
#include "geometry/canvas_fit.h"

namespace maridex::automation {

namespace {

AutomationState moduleState = [] {
    AutomationState state;
    // The member is null by default, and both wrappers below dereference it, so it is set before
    // the state can be handed out.
    state.parameters = &automationParameters();
    return state;
}();

CanvasExpansion expansionOf(const AutomationParameters& parameters)
{
    return {parameters.expandTop, parameters.expandBottom, parameters.expandLeft, parameters.expandRight};
}

}  // namespace

AutomationState& automationState()
{
    return moduleState;
}

void computeCanvasExpansion(AutomationState& state)
{
    AutomationParameters& parameters = *state.parameters;
    CanvasExpansion expansion = expansionOf(parameters);
    const FittedSize fitted =
        maridex::computeCanvasExpansion(parameters.lens, parameters.expandMode, parameters.sizeLimit, expansion);
    parameters.expandTop = expansion.top;
    parameters.expandBottom = expansion.bottom;
    parameters.expandLeft = expansion.left;
    parameters.expandRight = expansion.right;
    state.fittedWidth = fitted.fittedWidth;
    state.fittedHeight = fitted.fittedHeight;
}

bool checkCanvasSize(AutomationState& state)
{
    const AutomationParameters& parameters = *state.parameters;
    const CanvasSizeCheck check =
        maridex::checkCanvasSize(parameters.lens.width, parameters.lens.height, expansionOf(parameters));
    if (check.result == canvasSizeAcceptable)
        return true;
    // Going through %s keeps a percent sign in the text from being read as a format.
    automationMessages.show("%s", check.message.c_str());
    return false;
}

}  // namespace maridex::automation
