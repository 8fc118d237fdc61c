// One record's conversion in one process: the system over a world in
// memory, with the helpers' rules, as sashirok-batch's workers run it. The
// record is a KIF game (UTF-8) of N moves: four opening moves, then both
// kings walking up and back, as bench/batch_bench.sh makes its records; N
// runs from 100 to 100,000, so the time per move shows whether the
// conversion stays linear in the record's length.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"

namespace sashirok {
namespace {

std::string game(int moves) {
  std::string record =
      "手合割：平手\n先手：先手\n後手：後手\n手数----指手---------消費時間--\n";
  const char* const opening[] = {"７六歩(77)", "３四歩(33)", "２六歩(27)", "８四歩(83)"};
  const char* const walk[] = {"５八玉(59)", "５二玉(51)", "５九玉(58)", "５一玉(52)"};
  for (int move = 0; move < moves; ++move) {
    const char* text = move < 4 ? opening[move] : walk[(move - 4) % 4];
    record += std::to_string(move + 1) + " " + text + "   ( 0:01/00:00:01)\n";
  }
  return record + std::to_string(moves + 1) + " 投了\n";
}

void BM_convert(benchmark::State& state) {
  const std::string record = game(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::Conversion conversion = engine::convert(record, engine::RecordFormat::kif);
    if (!conversion.converted) state.SkipWithError("the record did not convert");
    benchmark::DoNotOptimize(conversion);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.size()));
  state.counters["us_per_record"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1e-6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_convert)->Arg(120)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(
    benchmark::kMicrosecond);

}  // namespace
}  // namespace sashirok

BENCHMARK_MAIN();
