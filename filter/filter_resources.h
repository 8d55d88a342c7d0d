// The filter's plug-in resource and its scripting terminology, both id 16000: the one description
// of them in the tree, and the directory the module exports.
#pragma once

#include "host/api/mx_resources.h"
#include "host/resource_descriptions.h"

namespace maridex {

const Terminology& filterTerminology();

// The filter's two resources, 'PiPL' 16000 and 'aete' 16000, built at first use. Safe to call
// from any thread; the directory lives as long as the module.
const MxResourceDirectory* filterResources();

}  // namespace maridex
