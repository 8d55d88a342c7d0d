// Checks on records that cross the interface: a record is used only when its version is the
// one this side knows and its size covers that version's layout.
#pragma once

#include <cstdint>

#include "host/api/mx_base.h"

namespace maridex {

template <class Record>
bool recordUsable(const Record* record, std::uint32_t version)
{
    return record != nullptr && record->header.version == version && record->header.size >= sizeof(Record);
}

template <class Record>
void initialiseRecord(Record& record, std::uint32_t version)
{
    record = Record{};
    record.header.size = sizeof(Record);
    record.header.version = version;
}

}  // namespace maridex
