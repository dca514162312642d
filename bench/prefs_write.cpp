// What a preference write costs on this disk: a plain set (in the log, not synced), a set
// followed by a checkpoint (a finished level, its stars), a durable batch (a purchase), and
// the game thread's frames while another process holds the store's lock (goal: below 1 ms,
// the retry included).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "platform/core/world.h"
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

// Another process with the store open in exclusive mode and a write under way, as the
// sqlite3 shell leaves it, for as long as it lives.
struct LockHolder {
  pid_t pid = -1;
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      sqlite3* db = nullptr;
      char ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = value;",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    if (read(ready[0], &ok, 1) != 1 || !ok) Stop();
    close(ready[0]);
  }
  ~LockHolder() { Stop(); }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// Game frames with a set in each while the lock is held: the notice's retry every 5 s of
// frames is in them, and the worst frame is reported beside the mean.
void BM_FrameWhileAnotherProcessHoldsTheLock(benchmark::State& state) {
  fs::path dir = fs::current_path() / ("bench_prefs_locked_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "prefs.db").string();
  sr::OpenSqlitePrefs(path)->SetInt("AssembleL", 2);  // closed before the fork: see LockHolder
  {
    LockHolder holder(path);
    if (holder.pid <= 0) {
      state.SkipWithError("the lock holder could not take the lock");
    } else {
      sr::World world;
      world.SetPrefs(std::shared_ptr<sr::Prefs>(sr::OpenSqlitePrefs(path)));
      sr::WatchPrefsSaving(world);
      double worst = 0;
      int i = 0;
      for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        world.prefs().SetInt("Assemble1", ++i);
        world.Frame(1.f / 60.f);
        worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      state.counters["worst_ms"] = worst * 1e3;
      state.counters["saving"] = world.prefs().saving();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_FrameWhileAnotherProcessHoldsTheLock)->Iterations(3000);

// One retry of the held values against the held lock: what the frame with the retry pays.
void BM_RetryWhileAnotherProcessHoldsTheLock(benchmark::State& state) {
  fs::path dir = fs::current_path() / ("bench_prefs_retry_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "prefs.db").string();
  sr::OpenSqlitePrefs(path)->SetInt("AssembleL", 2);
  {
    LockHolder holder(path);
    auto prefs = sr::OpenSqlitePrefs(path);
    prefs->SetInt("Assemble1", 1);
    for (auto _ : state) benchmark::DoNotOptimize(prefs->SavePending());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_RetryWhileAnotherProcessHoldsTheLock);

}  // namespace
BENCHMARK_MAIN();
