// The active host services of a thread and the filling of the procedure tables.

#include "editor/host/host_services.h"

#include "editor/suites/action_control_suite.h"
#include "editor/suites/channel_ports_suite.h"
#include "editor/suites/property_suite.h"
#include "editor/suites/ui_hooks_suite.h"

namespace maridex::editor {

namespace {

// Keeps, for each thread, a pointer to the services that the plug-in call running there may use,
// and fills the tables and suite registry of a HostServices. An ActiveHostServices scope sets the
// pointer and puts the former one back at its end, so scopes on a thread must end in reverse
// order. A thread without a scope reads null.
thread_local HostServices* activeServices = nullptr;

}  // namespace

void initialiseHostServices(HostServices& services)
{
    initialiseHandleProcs(services.handleProcs);
    initialiseDescriptorProcs(services.readDescriptorProcs, services.writeDescriptorProcs);
    initialiseBasicSuite(services.basicSuite);
    registerSuite(services.suites, MX_ACTION_DESCRIPTOR_SUITE_NAME, MX_ACTION_DESCRIPTOR_SUITE_VERSION,
                  &actionDescriptorSuite());
    registerSuite(services.suites, MX_PROPERTY_SUITE_NAME, MX_PROPERTY_SUITE_VERSION, propertySuite());
    registerSuite(services.suites, MX_CHANNEL_PORTS_SUITE_NAME, MX_CHANNEL_PORTS_SUITE_VERSION, &channelPortsSuite());
    registerSuite(services.suites, MX_COLOR_SPACE_SUITE_NAME, MX_COLOR_SPACE_SUITE_VERSION, &colorSpaceSuite());
    registerSuite(services.suites, MX_UI_HOOKS_SUITE_NAME, MX_UI_HOOKS_SUITE_VERSION, &uiHooksSuite());
    registerSuite(services.suites, MX_ACTION_REFERENCE_SUITE_NAME, MX_ACTION_REFERENCE_SUITE_VERSION,
                  &actionReferenceSuite());
    registerSuite(services.suites, MX_ACTION_CONTROL_SUITE_NAME, MX_ACTION_CONTROL_SUITE_VERSION, &actionControlSuite());
}

HostServices* activeHostServices()
{
    return activeServices;
}

// The former pointer is saved before the body overwrites it, so a nested call hands the outer call
// its services back.
ActiveHostServices::ActiveHostServices(HostServices& services) : previous_(activeServices)
{
    // Only the address is kept, so the services must outlive the scope.
    activeServices = &services;
}

ActiveHostServices::~ActiveHostServices()
{
    activeServices = previous_;
}

}  // namespace maridex::editor
