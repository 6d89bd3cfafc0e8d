// The JSON fragment extractor on documents of the largest size the client accepts and beyond:
// a megabyte each, shaped the way that used to be slow or to overflow the stack.
#include <benchmark/benchmark.h>

#include <string>

#include "startup/JsonHelper.h"

namespace {

constexpr std::size_t kDocumentBytes = 1 << 20;

// A real-shaped document padded with further "AdGroup" elements to a megabyte.
std::string PaddedDocument() {
    std::string s = R"({"AdGroup": [)";
    while (s.size() < kDocumentBytes - 200)
        s += R"({"Ads": {"facebook_id": "id", "facebook_inter_1": "a", "facebook_inter_2": "b", "n": {"m": 1}}},)" "\n";
    s += R"({"Ads": {"Imagen": "https://127.0.0.1/b.png", "URL": "https://127.0.0.1/"}}]})";
    return s;
}
std::string Spaces() { return "\"Ads\"" + std::string(kDocumentBytes, ' ') + ":{}"; }
std::string Nested() {
    std::string s;
    while (s.size() < kDocumentBytes / 2) s += "\"Ads\":{";
    return s + std::string(s.size() / 7, '}');
}
std::string OpenBraces() { return "\"AdGroup\":[{" + std::string(kDocumentBytes, '{'); }

void Run(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(racer::JsonHelper::GetJsonObjectArray(text, "AdGroup"));
        benchmark::DoNotOptimize(racer::JsonHelper::GetJsonObjects(text, "Ads"));
        benchmark::DoNotOptimize(racer::JsonHelper::GetJsonObject(text, "Ads"));
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * text.size()));
}

void BM_JsonHelper_PaddedDocument(benchmark::State& state) { Run(state, PaddedDocument()); }
void BM_JsonHelper_WhitespaceRun(benchmark::State& state) { Run(state, Spaces()); }
void BM_JsonHelper_NestedKeys(benchmark::State& state) { Run(state, Nested()); }
void BM_JsonHelper_OpenBraces(benchmark::State& state) { Run(state, OpenBraces()); }

BENCHMARK(BM_JsonHelper_PaddedDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonHelper_WhitespaceRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonHelper_NestedKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonHelper_OpenBraces)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
