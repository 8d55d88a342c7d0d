// What the automation plug-in keeps while its module is loaded: the status and host access of
// the current call, the document's resolution, the fitted canvas size, the remembered profile
// path, and the preview records and camera facts that the filter fills during a play.
//
// One state lives in the module (automationState()); tests build their own. Everything runs on
// the editor's thread, one call at a time.
#pragma once

#include <cstdint>

#include "automation/automation_parameters.h"
#include "host/api/mx_suites.h"
#include "host/api/mx_events.h"
#include "host/suite_cache.h"

namespace maridex::automation {

// The values the corrected preview was last computed for.
struct ParameterCache {
    bool valid;
    double scale;
    double k1;
    double k2;
    double k3;
    double p1;
    double p2;
    double xc;
    double yc;
    double fisheyeRadius;
    std::int32_t orientation;
    std::int32_t expandTop;  // the four expansions are compared in Custom mode only
    std::int32_t expandBottom;
    std::int32_t expandLeft;
    std::int32_t expandRight;
    std::int32_t expandMode;
    std::int32_t sizeLimit;
    std::int32_t crosshair;
};

struct PreviewState {
    MxExifFacts exifFacts;          // emptied at the start of every run
    bool exifWanted;              // the next request also asks for the camera facts
    MxPreviewRequest corrected;
    MxPreviewRequest uncorrected;
    MxPreviewRequest* current;      // the record whose picture is on screen, or null
    std::int32_t largestWidth;    // the largest preview picture, pixels
    std::int32_t largestHeight;
    ParameterCache cache;
};

inline constexpr std::uint32_t profilePathCapacity = 3072;

struct AutomationState;

// Shows the main dialog over the parameter block; true when the user chose to go on. The plug-in
// module installs the dialog of ui/, which sits above this layer.
using DialogRunner = bool (*)(AutomationState& state);

struct AutomationState {
    AutomationParameters* parameters = nullptr;
    SuiteCache suites;
    std::int32_t runStatus = 0;     // 0, or the first error of the current call
    MxPluginRef self = nullptr;     // the editor's reference to this plug-in
    double documentResolution = 72.0;  // pixels per inch
    double fittedWidth = 0.0;       // the canvas the expand mode asks for, before the size limit
    double fittedHeight = 0.0;
    char lastFilePath[profilePathCapacity] = {};  // UTF-8; the profile chosen last
    PreviewState preview = {};
    DialogRunner runDialog = nullptr;  // none: a run that asks for the dialog is refused
};

// The module's state, working on automationParameters().
AutomationState& automationState();

// Sets the four expansions of the parameter block for its expand mode and records the fitted
// canvas size.
void computeCanvasExpansion(AutomationState& state);

// Whether the canvas the expansions give may be made; otherwise its message has been shown.
bool checkCanvasSize(AutomationState& state);

}  // namespace maridex::automation
