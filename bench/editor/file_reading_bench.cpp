// Reading the files users hand to the editor at the size limit of an action file (1 MiB): an
// action file whose descriptor has many members, and a lens profile with many focal lengths in
// shuffled order. Both must grow no faster than n log n in the number of members or entries;
// the reported complexity says which it is.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "editor/actions/action_files.h"
#include "profiles/lens_profile.h"

namespace {

// {"event": "MdxA", "descriptor": {"m0000001": 0, ...}}: each member is about 15 bytes, so
// 65536 of them come close to the 1 MiB limit.
std::string actionText(std::int64_t members)
{
    std::string text = "{\"event\": \"MdxA\", \"descriptor\": {";
    for (std::int64_t i = 0; i < members; ++i) {
        std::string name = std::to_string(i);
        text += (i == 0 ? "\"m" : ",\"m") + std::string(7 - name.size(), '0') + name + "\":0";
    }
    text += "}}";
    return text;
}

// Focal lengths in an order that jumps about, so that no ordering of the input is favoured.
std::string profileText(std::int64_t entries)
{
    std::string text = "# MRD\n";
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::int64_t focal = (i * 7919) % entries;
        text += "focallength: " + std::to_string(focal) + "\nk1: 0.01\n";
    }
    return text;
}

void BM_ActionFileMembers(benchmark::State& state)
{
    const std::string text = actionText(state.range(0));
    for (auto _ : state) {
        maridex::editor::ActionStep step;
        maridex::editor::ActionFileError error;
        // The members are no items of a descriptor: the JSON is read whole, then the first is refused.
        benchmark::DoNotOptimize(maridex::editor::parseActionFile(text, step, error));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ActionFileMembers)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ProfileFocalLengths(benchmark::State& state)
{
    const std::string text = profileText(state.range(0));
    for (auto _ : state) {
        maridex::LensProfile* profile = maridex::readLensProfileFromMemory(text.data(), text.size());
        benchmark::DoNotOptimize(profile);
        maridex::releaseLensProfile(profile);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
// 40000 entries make a file of about 1 MiB.
BENCHMARK(BM_ProfileFocalLengths)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
