// Fault plans: parsing of the command line's fault specifications and the per-kind call counts.

#include "editor/host/faults.h"

#include <charconv>

namespace maridex::editor {

namespace {

// Reads fault requests such as "advance:3" and decides, call by call, which host calls are to
// fail. parseFault yields one Fault, which goes into a plan's list; faultDue then adds one to the
// plan's counter for its kind and compares the count with each fault of that kind. After
// resetFaultCounts the same plan counts from the first call again.
struct FaultName {
    std::string_view name;
    FaultKind kind;
};

constexpr FaultName faultNames[] = {
    {"handle-alloc", FaultKind::handleAllocation},
    {"handle-lock", FaultKind::handleLock},
    {"advance", FaultKind::advanceState},
    {"abort", FaultKind::abort},
    {"channel-read", FaultKind::channelRead},
    {"suite", FaultKind::suiteAcquire},
};

std::int64_t& counterOf(FaultPlan& plan, FaultKind kind)
{
    switch (kind) {
    case FaultKind::handleAllocation: return plan.handleAllocations;
    case FaultKind::handleLock: return plan.handleLocks;
    case FaultKind::advanceState: return plan.advanceStates;
    case FaultKind::channelRead: return plan.channelReads;
    case FaultKind::suiteAcquire: return plan.suiteAcquires;
    // The abort kind has no case of its own and lands here; a new kind without a case would share
    // its counter.
    default: return plan.abortTests;
    }
}

}  // namespace

bool parseFault(std::string_view text, Fault& fault, std::string& error)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "fault '" + std::string(text) + "' is not KIND:N";
        return false;
    }
    const std::string_view name = text.substr(0, colon);
    const std::string_view number = text.substr(colon + 1);
    const FaultName* found = nullptr;
    for (const FaultName& entry : faultNames)
        if (entry.name == name)
            found = &entry;
    if (found == nullptr) {
        error = "unknown fault kind '" + std::string(name) +
                "' (handle-alloc, handle-lock, advance, abort, channel-read or suite)";
        return false;
    }
    std::int64_t occurrence = 0;
    const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), occurrence);
    // "abort:", "abort:0", "abort:-1" and "abort:2x" all end here. The caller's fault is written
    // only after this test.
    if (number.empty() || status != std::errc() || end != number.data() + number.size() || occurrence < 1) {
        error = "fault '" + std::string(text) + "' needs a call number from 1";
        return false;
    }
    fault = Fault{found->kind, occurrence};
    return true;
}

bool faultDue(FaultPlan& plan, FaultKind kind)
{
    // Counted before comparing, so the first call is 1, and counted even when the plan holds no
    // fault of this kind.
    const std::int64_t call = ++counterOf(plan, kind);
    for (const Fault& fault : plan.faults) {
        if (fault.kind != kind)
            continue;
        // With N = 2, calls 1 to 3 answer false, true, true for an abort fault and false, true,
        // false for the others.
        if (kind == FaultKind::abort ? call >= fault.occurrence : call == fault.occurrence)
            return true;
    }
    return false;
}

void resetFaultCounts(FaultPlan& plan)
{
    plan.handleAllocations = 0;
    plan.handleLocks = 0;
    plan.advanceStates = 0;
    plan.abortTests = 0;
    plan.channelReads = 0;
    plan.suiteAcquires = 0;
}

}  // namespace maridex::editor
