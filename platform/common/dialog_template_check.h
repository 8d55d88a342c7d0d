// What both dialog implementations refuse in a dialog template before they show it: a dialog
// without a size, a control of negative size, two controls with one id.
#pragma once

#include <cstdint>
#include <set>

#include "platform/dialogs.h"

namespace maridex::platform::detail {

inline bool validTemplate(const DialogTemplate& dialogTemplate)
{
    if (dialogTemplate.width <= 0 || dialogTemplate.height <= 0)
        return false;
    std::set<std::int32_t> ids;
    for (const DialogControl& control : dialogTemplate.controls) {
        if (control.width < 0 || control.height < 0)
            return false;
        if (control.id != noControlId && !ids.insert(control.id).second)
            return false;
    }
    return true;
}

}  // namespace maridex::platform::detail
