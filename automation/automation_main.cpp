// The automation plug-in module's exports: its entry point and its resources. Nothing else is
// visible outside the module. The entry hands the core the main dialog, which lives in ui/ above
// the core.

#include "automation/automation_resources.h"
#include "automation/automation_run.h"
#include "host/api/mx_automation.h"
#include "host/api/mx_resources.h"
#include "ui/main_dialog.h"

MX_EXPORT std::int32_t MX_CALL AutoPluginMain(const char* caller, const char* selector, void* message)
{
    using namespace maridex::automation;
    AutomationState& state = automationState();
    state.runDialog = &maridex::ui::runMainDialog;
    return autoPluginMain(state, caller, selector, message);
}

MX_EXPORT const MxResourceDirectory* MX_CALL MaridexPluginResources(void)
{
    return maridex::automation::automationResources();
}
