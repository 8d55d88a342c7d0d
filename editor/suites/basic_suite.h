// The basic suite: how a plug-in acquires the editor's named suites by name and version. The
// registry lists the suites on offer; it is empty for now, so every acquire answers
// MX_CODE_SUITE_UNAVAILABLE, and suites are added one by one as they are written. Acquires and
// releases are counted per suite, so that a plug-in that does not release what it acquired shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/api/mx_basic_suite.h"

namespace maridex::editor {

struct SuiteEntry {
    std::string name;
    std::int32_t version;
    const void* table;
};

struct SuiteRegistry {
    std::vector<SuiteEntry> suites;
    std::map<std::pair<std::string, std::int32_t>, std::int64_t> held;   // acquires minus releases
    std::int64_t acquires = 0;
    std::int64_t releases = 0;
    std::int64_t refusedAcquires = 0;
    std::int64_t unmatchedReleases = 0;
};

// Offers a suite; a later entry of the same name and version replaces the earlier.
void registerSuite(SuiteRegistry& registry, std::string name, std::int32_t version, const void* table);

// Acquires minus releases over every suite: 0 when the plug-in released all it acquired.
std::int64_t heldSuites(const SuiteRegistry& registry);

// Fills the basic suite; its procedures reach the active host services.
void initialiseBasicSuite(MxBasicSuite& suite);

}  // namespace maridex::editor
