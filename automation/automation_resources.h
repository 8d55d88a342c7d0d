// The automation plug-in's scripting terminology, id 16000: the one description of it in the
// tree, built into the bytes of the resource encoding that the editor reads.
//
// The recorded keys 'caXR', 'caYR' and 'caPS' are not published here.
#pragma once

#include <cstdint>
#include <span>

#include "host/resource_descriptions.h"

namespace maridex::automation {

const Terminology& automationTerminology();

// The terminology's bytes, built at first use. Safe to call from any thread; they live as long
// as the module.
std::span<const std::uint8_t> automationTerminologyResource();

}  // namespace maridex::automation
