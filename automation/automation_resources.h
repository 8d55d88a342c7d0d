// The automation plug-in's resources, id 16000: its plug-in resource and its scripting
// terminology, each described once in the tree and built into the bytes of the resource encoding
// that the editor reads.
//
// The recorded keys 'caXR', 'caYR' and 'caPS' are not published here.
#pragma once

#include <cstdint>
#include <span>

#include "host/resource_descriptions.h"

namespace maridex::automation {

const Terminology& automationTerminology();

// Both resources as the module exports them, built at first use; they live as long as the
// module.
const MxResourceDirectory* automationResources();

// The terminology's bytes, built at first use. Safe to call from any thread; they live as long
// as the module.
std::span<const std::uint8_t> automationTerminologyResource();

}  // namespace maridex::automation
