// Playing the filter through the editor: the correction of the document, and the services that
// fill this plug-in's preview records and camera facts. The plug-in never loads the filter; it
// finds the filter's event by its scope text and asks the editor to play it with a descriptor,
// and the filter runs inside that play.
#pragma once

#include <cstdint>

#include "automation/automation_state.h"

namespace maridex::automation {

inline constexpr const char* filterNotFoundMessage = "ERROR: Could not find the filter plugin!\n";
inline constexpr const char* filterFailedMessage = "ERROR: Call to the filter plugin failed!\n";

// Plays the filter, as a correction (isRequest false: null addresses, the run's interpolation)
// or as a service request (the buffers' addresses, bicubic). The outcome is in state.runStatus;
// a served request's -128 counts as success. Throws HostCode when a suite cannot be had.
void playFilter(AutomationState& state, bool withCorrected, bool isRequest, std::int32_t left, std::int32_t right,
                std::int32_t top, std::int32_t bottom);

// Makes sure the wanted record (corrected or uncorrected) holds a picture of the present
// parameters, asking the filter for one when needed. Returns whether the picture on screen must
// change.
bool requestPreview(AutomationState& state, bool showCorrected);

// Whether the parameters that shape the corrected preview are those it was last computed for;
// the cache takes the present values in any case.
bool parametersUnchanged(AutomationState& state);

// Bytes from one preview row to the next: three per pixel, rounded up to a multiple of four.
std::int32_t previewRowBytes(std::int32_t width);

}  // namespace maridex::automation
