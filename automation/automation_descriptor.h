// Reading the automation plug-in's parameters from the descriptor of its step in an action, and
// recording them into a new one, through the editor's action descriptor suite.
//
// Recorded keys, in this order: floats 'paK1', 'paK2', 'paK3', 'paP1', 'paP2', 'paXC', 'paYC',
// 'paFR', 'scaF'; integers 'caTo', 'caBo', 'caLe', 'caRi'; enumerated 'intM' ('intT') and 'expM'
// ('expT'); integer 'sizL' when the limit is not the document's default; integers 'caXR', 'caYR';
// float 'caPS'; enumerated 'orIM' ('orIT'), the camera orientation. The width in units, the
// crosshair and the shift values are not recorded; the effective centre reads back as the
// profile centre.
#pragma once

#include <cstdint>

#include "automation/automation_parameters.h"
#include "host/api/mx_automation.h"

namespace maridex {

struct SuiteCache;

namespace automation {

// Action parameters whose header does not match their version count as none.
//
// Reads the recorded values of `actionParameters` into `parameters`, then updates the reference
// width. A recorded orientation of bottom or right normal turns the document's own orientation
// by half a turn (half-longest-side units only); without the key it stays as the document gives
// it. No action parameters or no descriptor: nothing is read and the answer is 0. Otherwise 0,
// or the code of the first has-key or get that failed; the values read before it stay. Values
// are stored as recorded, without range checks. Throws HostCode when the suite cannot be had.
std::int32_t readAutomationDescriptor(SuiteCache& suites, const MxActionParameters* actionParameters,
                                      AutomationParameters& parameters);

// Records `parameters` into a new descriptor of nineteen keys (twenty with a size limit of the
// user's own) and hands it to the editor through `actionParameters`, freeing the one it held and
// setting the record info to 0 (dialog optional). When a make or put fails, the new descriptor is freed, the action parameters are
// left as they were and the code is answered. No action parameters: 0. Throws HostCode when the
// suite cannot be had.
std::int32_t writeAutomationDescriptor(SuiteCache& suites, MxActionParameters* actionParameters,
                                       const AutomationParameters& parameters);

}  // namespace automation

}  // namespace maridex
