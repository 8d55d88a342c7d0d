/* The automation protocol: the message an automation plug-in's entry receives and the action
 * parameters of a played or recorded step. */
#ifndef MX_AUTOMATION_H
#define MX_AUTOMATION_H

#include "mx_basic_suite.h"
#include "mx_suites.h"

MX_BEGIN_DECLS

#define MX_AUTOMATION_CALLER_INTERFACE "SP Interface"
#define MX_AUTOMATION_SELECTOR_ABOUT "About"
#define MX_AUTOMATION_CALLER_EDITOR "PS Photoshop"
#define MX_AUTOMATION_SELECTOR_DO_IT "Do It"

#define MX_ACTION_PARAMETERS_VERSION 1

typedef struct MxActionParameters {
    MxRecordHeader header;
    int32_t playInfo;        /* mxDialogDisplay when the dialog is to be shown */
    int32_t recordInfo;
    MxDescriptor descriptor; /* the step's descriptor; the plug-in may replace it */
} MxActionParameters;

#define MX_AUTOMATION_MESSAGE_VERSION 1

typedef struct MxAutomationMessage {
    MxRecordHeader header;
    MxPluginRef self;                 /* the editor's reference to this plug-in */
    MxBasicSuite* basicSuite;
    MxActionParameters* actionParameters; /* null for the about call */
    void* platformData;               /* the editor's main window, or null */
} MxAutomationMessage;

/* The automation entry point; caller and selector are zero-terminated texts. */
typedef int32_t(MX_CALL* MxAutomationEntry)(const char* caller, const char* selector, void* message);

#define MX_AUTOMATION_ENTRY_NAME "AutoPluginMain"

MX_END_DECLS

#endif
