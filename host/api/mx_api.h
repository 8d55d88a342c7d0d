/* The whole interface between the editor and its plug-ins. */
#ifndef MX_API_H
#define MX_API_H

#include "mx_automation.h"
#include "mx_base.h"
#include "mx_basic_suite.h"
#include "mx_descriptors.h"
#include "mx_document.h"
#include "mx_events.h"
#include "mx_filter.h"
#include "mx_handles.h"
#include "mx_resources.h"
#include "mx_suites.h"

#endif
