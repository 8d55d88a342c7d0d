// The plug-in side of suite access: suites are acquired by name and version through the
// editor's basic suite, kept for the rest of the call, and all released when the call ends.
// A suite that cannot be had is thrown as a HostCode: MX_CODE_NO_BASIC_SUITE when there is no
// basic suite, or the editor's own code when it refuses.
#pragma once

#include <cstdint>

#include "host/api/mx_basic_suite.h"

namespace maridex {

struct HostCode {
    std::int32_t code;
};

struct SuiteCache {
    struct Entry {
        const char* name;
        std::int32_t version;
        const void* suite;
    };
    static constexpr int capacity = 16;
    MxBasicSuite* basicSuite = nullptr;
    Entry entries[capacity] = {};
    int count = 0;
};

// Sets the basic suite for the call; a basic suite whose record is not usable counts as none.
void setBasicSuite(SuiteCache& cache, MxBasicSuite* basicSuite);

// The suite's procedure table; throws HostCode when it cannot be had.
const void* acquireSuite(SuiteCache& cache, const char* name, std::int32_t version);

template <class Suite>
const Suite* acquire(SuiteCache& cache, const char* name, std::int32_t version)
{
    return static_cast<const Suite*>(acquireSuite(cache, name, version));
}

// Releases every suite acquired since the last release.
void releaseSuites(SuiteCache& cache);

// The filter's 16-bit result word for a caught host code: the code where it fits, otherwise its
// low 16 bits, and mxBadParameters where those (or the code) are 0, so that a failure never reads
// as success.
std::int16_t resultWordOf(std::int32_t code);

// Whether the result word cannot hold the code, which then travels whole beside it.
bool codeIsWide(std::int32_t code);

}  // namespace maridex
