// What a preference write costs on this disk: a plain set (in the log, not synced), a set
// followed by a checkpoint (a finished level, its stars), and a durable batch (a purchase).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/prefs.h"

namespace {

namespace fs = std::filesystem;

// A store of its own in the data folder's file system (not a tmpfs), removed afterwards.
struct Store {
  fs::path dir = fs::current_path() / ("bench_prefs_" + std::to_string(getpid()));
  std::unique_ptr<sr::Prefs> prefs;
  Store() {
    fs::create_directories(dir);
    prefs = sr::OpenSqlitePrefs((dir / "prefs.db").string());
  }
  ~Store() {
    prefs.reset();
    fs::remove_all(dir);
  }
};

void BM_Set(benchmark::State& state) {
  Store s;
  int i = 0;
  for (auto _ : state) s.prefs->SetInt("AssembleL", ++i);
}
BENCHMARK(BM_Set);

void BM_SetThenCheckpoint(benchmark::State& state) {
  Store s;
  int i = 0;
  for (auto _ : state) {
    s.prefs->SetInt("AssembleL", ++i);
    s.prefs->SetInt("Assemble1", i);
    s.prefs->Checkpoint();
  }
}
BENCHMARK(BM_SetThenCheckpoint);

void BM_DurableBatch(benchmark::State& state) {
  Store s;
  int i = 0;
  for (auto _ : state) {
    ++i;
    s.prefs->Commit(sr::PrefsBatch().SetInt("Coins", i).SetInt("Bought", i).Durable());
  }
}
BENCHMARK(BM_DurableBatch);

void BM_Batch(benchmark::State& state) {
  Store s;
  int i = 0;
  for (auto _ : state) {
    ++i;
    s.prefs->Commit(sr::PrefsBatch().SetInt("Coins", i).SetInt("Bought", i));
  }
}
BENCHMARK(BM_Batch);

}  // namespace
BENCHMARK_MAIN();
