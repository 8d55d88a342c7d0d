// "Load Parameters": reads a lens profile, takes over its unit data, and stores the coefficient
// set for the photograph's focal length into the parameter block.
#pragma once

#include "automation/automation_parameters.h"

namespace maridex::automation {

// Loads the profile at `pathUtf8` into `parameters` for `focalLength` in millimetres (0 when
// unknown). Every failure is told in a message box and leaves `parameters` as they were, unit
// data included.
void loadLensProfile(AutomationParameters& parameters, const char* pathUtf8, double focalLength);

}  // namespace maridex::automation
