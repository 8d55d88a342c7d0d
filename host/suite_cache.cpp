/*
 * Caches suites borrowed from the editor for one call. setBasicSuite comes first, acquireSuite
 * fills the table, and releaseSuites must run before the basic suite is replaced. Failures are
 * thrown as codes, which resultWordOf and codeIsWide prepare for reporting.
 */
#include "host/suite_cache.h"

#include <cstring>

#include "host/records.h"

namespace maridex {

void setBasicSuite(SuiteCache& cache, MxBasicSuite* basicSuite)
{
    cache.basicSuite = recordUsable(basicSuite, MX_BASIC_SUITE_VERSION) ? basicSuite : nullptr;
}

const void* acquireSuite(SuiteCache& cache, const char* name, std::int32_t version)
{
    for (int i = 0; i < cache.count; ++i) {
        const SuiteCache::Entry& entry = cache.entries[i];
        if (entry.version == version && std::strcmp(entry.name, name) == 0)
            return entry.suite;
    }
    if (!cache.basicSuite || !cache.basicSuite->acquireSuite)
        throw HostCode{MX_CODE_NO_BASIC_SUITE};
    // Checked before acquiring, so every suite obtained has a slot from which it is released.
    if (cache.count == SuiteCache::capacity)
        throw HostCode{MX_CODE_SUITE_UNAVAILABLE};

    const void* suite = nullptr;
    const std::int32_t code = cache.basicSuite->acquireSuite(name, version, &suite);
    if (code != 0)
        throw HostCode{code};
    if (!suite) {
        cache.basicSuite->releaseSuite(name, version);
        throw HostCode{MX_CODE_SUITE_UNAVAILABLE};
    }
    // Keeps the name's pointer, not its text; it must stay valid until releaseSuites.
    cache.entries[cache.count++] = {name, version, suite};
    return suite;
}

std::int16_t resultWordOf(std::int32_t code)
{
    const auto word = static_cast<std::int16_t>(static_cast<std::uint32_t>(code) & 0xFFFFu);
    // 0x10000 has low bits 0 and becomes mxBadParameters; 70000 becomes 4464.
    if (code == 0 || word == 0)
        return mxBadParameters;
    return word;
}

bool codeIsWide(std::int32_t code)
{
    return code < INT16_MIN || code > INT16_MAX;
}

void releaseSuites(SuiteCache& cache)
{
    // Last acquired, first released.
    for (int i = cache.count - 1; i >= 0; --i) {
        if (cache.basicSuite && cache.basicSuite->releaseSuite)
            cache.basicSuite->releaseSuite(cache.entries[i].name, cache.entries[i].version);
    }
    cache.count = 0;
}

}  // namespace maridex
