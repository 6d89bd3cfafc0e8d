// Deriving each shipped circuit's layout from its definition (BuildCircuitLayout: centre
// line, run-off, shape checks, nodes, barriers, volumes, brake zones, meshes), the part of a
// race's start-up that the circuit file costs. The file is read and parsed once, outside
// the timing.
// Run: bench_CircuitLayoutBench
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "race/circuits/CircuitLayout.h"

namespace racer {
namespace {

std::optional<CircuitDefinition> ReadDefinition(int number) {
    std::ifstream file(std::string(RACER_DATA_DIR) + "/circuits/" + std::string(CircuitFileName(number)));
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    return ParseCircuitDefinition(text, error);
}

void BuildLayout(benchmark::State& state) {
    const std::optional<CircuitDefinition> def = ReadDefinition(static_cast<int>(state.range(0)));
    if (!def) {
        state.SkipWithError("circuit file missing or broken");
        return;
    }
    size_t samples = 0;
    for (auto _ : state) {
        std::string error;
        std::optional<CircuitLayout> layout = BuildCircuitLayout(*def, error);
        if (!layout) {
            state.SkipWithError(error.c_str());
            return;
        }
        samples = layout->centreLine.size();
        benchmark::DoNotOptimize(layout);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BuildLayout)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace racer

BENCHMARK_MAIN();
