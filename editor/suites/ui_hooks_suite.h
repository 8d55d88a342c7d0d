// The UI hooks suite: what a running automation plug-in may ask of the editor's user interface,
// for now its own menu name. The plug-in reference must be the running plug-in's or that of a
// loaded plug-in; any other is refused with mxBadParameters, as is every call outside a run.
#pragma once

#include "host/api/mx_suites.h"

namespace maridex::editor {

const MxUIHooksSuite1& uiHooksSuite();

}  // namespace maridex::editor
