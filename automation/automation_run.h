// The automation plug-in's entry and the flow of one run: the editor calls the entry with
// "Do It"; the plug-in names the history step and has the editor run the step inside it. The
// step takes the defaults, the document's size and resolution and the recorded parameters,
// enlarges the canvas, plays the filter, shrinks the canvas when the fit asks for it, and records
// the parameters. Every host operation's result lands in state.runStatus; the first failure ends
// the step, and the editor undoes the whole history step.
#pragma once

#include <cstdint>

#include "automation/automation_state.h"
#include "host/api/mx_automation.h"

namespace maridex::automation {

// Shown when a run asks for the dialog and none is installed (state.runDialog).
inline constexpr const char* dialogUnavailableMessage = "The dialog is not available in this version.";

// The entry: "SP Interface" with "About" shows the about box; "PS Photoshop" with "Do It" runs;
// any other pair does nothing. Returns state.runStatus. A suite that cannot be had ends the call
// with its code ('Parm' without basic suite), any other exception with 'PARM'.
std::int32_t autoPluginMain(AutomationState& state, const char* caller, const char* selector, void* message);

// The "Do It" call: runs runAutomationStep as one history step named after the plug-in.
void handleDoIt(AutomationState& state, const MxAutomationMessage& message);

// The body of a run. Throws HostCode when a suite cannot be had.
std::int32_t runAutomationStep(AutomationState& state, MxActionParameters* actionParameters);

// Steps of a run; their outcome is in state.runStatus.
void initFromDocument(AutomationState& state);
void readDocumentResolution(AutomationState& state);
void executeCorrection(AutomationState& state);

// Changes the canvas by the four signed pixel counts, anchored at the top-left corner.
void resizeCanvas(AutomationState& state, std::int32_t left, std::int32_t right, std::int32_t top,
                  std::int32_t bottom);

}  // namespace maridex::automation
