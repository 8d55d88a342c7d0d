// Faults on request, for tests: the N-th handle allocation or lock fails, the N-th advance state
// or channel read answers an error, the N-th suite acquire is refused, or the abort test answers
// true from its N-th call on. A plan holds any number
// of them and counts the calls it has seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maridex::editor {

enum class FaultKind { handleAllocation, handleLock, advanceState, abort, channelRead, suiteAcquire };

struct Fault {
    FaultKind kind;
    std::int64_t occurrence;   // 1 for the first call
};

// The code that an injected advance-state fault answers: an input/output error.
inline constexpr std::int16_t injectedAdvanceStateCode = -36;

struct FaultPlan {
    std::vector<Fault> faults;
    std::int64_t handleAllocations = 0;
    std::int64_t handleLocks = 0;
    std::int64_t advanceStates = 0;
    std::int64_t abortTests = 0;
    std::int64_t channelReads = 0;
    std::int64_t suiteAcquires = 0;
};

// Parses "handle-alloc:N", "handle-lock:N", "advance:N", "abort:N", "channel-read:N" or
// "suite:N" with N from 1.
bool parseFault(std::string_view text, Fault& fault, std::string& error);

// Counts one call of `kind` and says whether it is to fail. Abort faults hold from their call on;
// the others fail exactly the call they name.
bool faultDue(FaultPlan& plan, FaultKind kind);

// Forgets the calls counted, keeping the faults.
void resetFaultCounts(FaultPlan& plan);

}  // namespace maridex::editor
