// The basic suite's procedures over the active host services' suite registry. Names come from
// plug-ins, so they are read with a bound.

#include "editor/suites/basic_suite.h"

#include <cstring>

#include "editor/host/host_services.h"
#include "editor/host/procedure_guard.h"

namespace maridex::editor {

namespace {

constexpr std::size_t maximumSuiteName = 256;

bool boundedName(const char* name, std::string& text)
{
    if (name == nullptr)
        return false;
    const std::size_t length = strnlen(name, maximumSuiteName + 1);
    if (length > maximumSuiteName)
        return false;
    text.assign(name, length);
    return true;
}

std::int32_t MX_CALL procAcquireSuite(const char* name, std::int32_t version, const void** suite)
{
    if (suite == nullptr)
        return mxBadParameters;
    *suite = nullptr;
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return MX_CODE_SUITE_UNAVAILABLE;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&]() -> std::int32_t {
        std::string text;
        if (!boundedName(name, text))
            return MX_CODE_SUITE_UNAVAILABLE;
        SuiteRegistry& registry = services->suites;
        if (faultDue(services->faults, FaultKind::suiteAcquire)) {
            ++registry.refusedAcquires;
            return MX_CODE_SUITE_UNAVAILABLE;
        }
        for (const SuiteEntry& entry : registry.suites) {
            if (entry.name == text && entry.version == version) {
                ++registry.held[{text, version}];
                ++registry.acquires;
                *suite = entry.table;
                return mxNoError;
            }
        }
        ++registry.refusedAcquires;
        return MX_CODE_SUITE_UNAVAILABLE;
    });
}

std::int32_t MX_CALL procReleaseSuite(const char* name, std::int32_t version)
{
    HostServices* services = activeHostServices();
    if (services == nullptr)
        return MX_CODE_SUITE_UNAVAILABLE;
    return guardedCall<std::int32_t>(mxOutOfMemory, mxBadParameters, [&]() -> std::int32_t {
        std::string text;
        if (!boundedName(name, text))
            return MX_CODE_SUITE_UNAVAILABLE;
        SuiteRegistry& registry = services->suites;
        const auto found = registry.held.find({text, version});
        if (found == registry.held.end() || found->second == 0) {
            ++registry.unmatchedReleases;
            return MX_CODE_SUITE_UNAVAILABLE;
        }
        --found->second;
        ++registry.releases;
        return mxNoError;
    });
}

std::uint8_t MX_CALL procIsEqual(const char* first, const char* second)
{
    if (first == nullptr || second == nullptr)
        return first == second ? 1 : 0;
    return std::strcmp(first, second) == 0 ? 1 : 0;
}

}  // namespace

void registerSuite(SuiteRegistry& registry, std::string name, std::int32_t version, const void* table)
{
    for (SuiteEntry& entry : registry.suites) {
        if (entry.name == name && entry.version == version) {
            entry.table = table;
            return;
        }
    }
    registry.suites.push_back(SuiteEntry{std::move(name), version, table});
}

std::int64_t heldSuites(const SuiteRegistry& registry)
{
    std::int64_t held = 0;
    for (const auto& entry : registry.held)
        held += entry.second;
    return held;
}

void initialiseBasicSuite(MxBasicSuite& suite)
{
    suite = MxBasicSuite{};
    suite.header.size = sizeof suite;
    suite.header.version = MX_BASIC_SUITE_VERSION;
    suite.acquireSuite = procAcquireSuite;
    suite.releaseSuite = procReleaseSuite;
    suite.isEqual = procIsEqual;
}

}  // namespace maridex::editor
