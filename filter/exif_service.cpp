// Camera facts for the automation plug-in. Not served by this build yet: refused with a message
// rather than answered as if served.

#include "filter/filter_messages.h"
#include "filter/filter_services.h"

namespace maridex {

void serveExifFacts(MxFilterRecord*, const FilterParameters&, FilterData&, SuiteCache&, std::int16_t* result)
{
    showMessage("This version of the filter cannot serve preview or camera requests.");
    *result = mxBadParameters;
}

}  // namespace maridex
