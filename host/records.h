// Checks on records that cross the interface: a record is used only when its version is the
// one this side knows and its size covers that version's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/api/mx_base.h"

namespace maridex {

template <class Record>
bool recordUsable(const Record* record, std::uint32_t version)
{
    return record != nullptr && record->header.version == version && record->header.size >= sizeof(Record);
}

// A record of `version` whose size covers the layout up to `end` bytes: for a record that gained
// fields at its end within one version, `end` is where the oldest layout stops, and each later
// field is used only where recordCovers says the caller's record has it.
template <class Record>
bool recordUsableUpTo(const Record* record, std::uint32_t version, std::size_t end)
{
    return record != nullptr && record->header.version == version && record->header.size >= end;
}

template <class Record>
bool recordCovers(const Record* record, std::size_t end)
{
    return record->header.size >= end;
}

template <class Record>
void initialiseRecord(Record& record, std::uint32_t version)
{
    record = Record{};
    record.header.size = sizeof(Record);
    record.header.version = version;
}

}  // namespace maridex
