// The listing filter from a file on disk to a file on disk, through the POSIX
// file services, beside plain copies of the same listing through the same
// services and by cat. The listings are written before any benchmark runs, into a fresh
// directory under SASHIROK_BENCH_DIR (else /tmp) that becomes the working
// directory, so that the peak memory counters show the benchmarks alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion/listing_filter.h"
#include "platform/dos_names.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_process.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "run/run.h"
#include "run/run_failure.h"

extern char** environ;

namespace sashirok {
namespace {

constexpr std::string_view kSente = "\x90\xE6\x8E\xE8\x81\x46";  // 先手：
constexpr std::string_view kGote = "\x8C\xE3\x8E\xE8\x81\x46";   // 後手：
constexpr dos::Version kVersion{3, 30};
constexpr long kMiB = 1024 * 1024;

// Bytes 16-27 of move items, with and without the gap.
const std::vector<std::string> kMoveTexts = {
    "\x82\x56\x98\x5A\x95\xE0      ",        // ７六歩
    "\x82\x52\x8E\x6C\x95\xE0      ",        // ３四歩
    "\x82\x51\x93\xF1\x8A\x70\x90\xAC    ",  // ２二角成
    "\x93\xAF\x81\x40\x8B\xE2      ",        // 同　銀
    "\x82\x54\x94\xAA\x8B\xE0  \x89\x45  ",  // ５八金  右
};

// The host's files under a run. The filter calls no console or process
// service, so the in-memory ones stand in for them.
struct HostFiles {
  posix::PosixFileServices files;
  memory::MemoryConsole console;
  memory::MemoryProcess process{console};

  platform::Platform platform() { return {files, process, console}; }
};

// The directory of one benchmark run, removed at its end.
class Workspace {
 public:
  Workspace() {
    const char* parent = std::getenv("SASHIROK_BENCH_DIR");
    // Eight bytes and no dot: the directory's name is an old-system name.
    std::string name = std::string(parent ? parent : "/tmp") + "/SKXXXXXX";
    if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make " + name);
    path_ = name;
    std::filesystem::current_path(path_);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

 private:
  std::filesystem::path path_;
};

// Writes a listing of at least `bytes` bytes as the host tool lays it out:
// the two header items, move items with their marker at bytes 13-14, and
// now and then a line that no test passes. Returns its size.
long write_listing(const std::string& name, long bytes) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + name);
  std::string piece = std::string(kSente) + "\x8E\x52\x93\x63\x91\xBE\x98\x59\r\n" +  // 山田太郎
                      std::string(kGote) + "\x8D\xB2\x93\xA1\x89\xD4\x8E\x71\r\n";  // 佐藤花子
  long written = 0;
  for (long move = 1; written < bytes; ++move) {
    char head[16];
    std::snprintf(head, sizeof head, "%04ld (%02ld:%02ld)", move % 10000, move / 60 % 60,
                  move % 60);
    piece += head;
    piece += move % 2 ? "\x81\xA3 " : "\x81\xA4 ";  // ▲ or ▽
    piece += kMoveTexts[static_cast<std::size_t>(move) % kMoveTexts.size()];
    piece += "   ( 0:01/00:00:01)\r\n";
    if (move % 100 == 0) piece += "*a remark that no test passes\r\n";
    if (piece.size() >= 64 * 1024) {
      std::fwrite(piece.data(), 1, piece.size(), out);
      written += static_cast<long>(piece.size());
      piece.clear();
    }
  }
  std::fclose(out);
  return written;
}

void report(benchmark::State& state, long bytes) {
  state.SetBytesProcessed(state.iterations() * bytes);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
  const double peak_kib = static_cast<double>(usage.ru_maxrss) / 1024;  // bytes there
#else
  const double peak_kib = static_cast<double>(usage.ru_maxrss);
#endif
  state.counters["peak_rss_KiB"] = peak_kib;
}

void filter_file(benchmark::State& state, const std::string& listing, long bytes) {
  for (auto _ : state) {
    HostFiles host;
    Run run(host.platform(), kVersion);
    run.channels.open_channel(listing, kListingChannel, Direction::input, Step::open_listing);
    run.channels.open_channel("G.KI2", kKi2Channel, Direction::output, Step::open_ki2_record);
    filter_listing(run, kSente, kGote);
    run.channels.close_channels({kKi2Channel, kListingChannel}, Step::close_ki2_record);
  }
  report(state, bytes);
}

// Every byte of the listing through the channel's byte access and nothing
// else: the floor of any reader built on it.
void take_bytes(benchmark::State& state, const std::string& listing, long bytes) {
  for (auto _ : state) {
    HostFiles host;
    Run run(host.platform(), kVersion);
    run.channels.open_channel(listing, kListingChannel, Direction::input, Step::open_listing);
    long count = 0;
    while (run.channels.peek_byte(kListingChannel, Step::read_listing_item)) {
      run.channels.skip_byte(kListingChannel);
      ++count;
    }
    benchmark::DoNotOptimize(count);
    run.channels.close_channels({kListingChannel}, Step::close_listing);
  }
  report(state, bytes);
}

void check(const platform::FileResult& result, const char* what) {
  if (!result.done()) throw std::runtime_error(what);
}

std::string resolved(platform::FileServices& files, std::string_view name) {
  std::string resolved_name;
  if (platform::resolve_name(name, files, resolved_name) != platform::NameStatus::ok)
    throw std::runtime_error("the working directory has no old-system name");
  return resolved_name;
}

// A copy through the same file services, `block` bytes at a time.
void copy_file(benchmark::State& state, const std::string& listing, long bytes, std::size_t block) {
  std::vector<char> buffer(block);
  for (auto _ : state) {
    posix::PosixFileServices files;
    platform::Handle in = -1, out = -1;
    check(files.open(resolved(files, listing), platform::Access::read, in), "open");
    check(files.create(resolved(files, "COPY.TXT"), out), "create");
    for (;;) {
      std::size_t count = 0, taken = 0;
      check(files.read(in, buffer.data(), block, count), "read");
      if (count == 0) break;
      check(files.write(out, buffer.data(), count, taken), "write");
    }
    check(files.close(out), "close");
    check(files.close(in), "close");
  }
  report(state, bytes);
}

// The host's own copy of the same file, as a program: the ceiling.
void cat_file(benchmark::State& state, const std::string& listing, long bytes) {
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "COPY.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = "/bin/cat", argument = listing;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || ::waitpid(child, &status, 0) != child || status != 0)
      throw std::runtime_error("cat failed");
  }
  report(state, bytes);
}

void register_benchmarks() {
  const long small = write_listing("L10.TXT", 10 * kMiB);
  const long large = write_listing("L100.TXT", 100 * kMiB);
  // The smaller listing first: its peak memory is the one the larger must not pass.
  std::vector<benchmark::internal::Benchmark*> all = {
      benchmark::RegisterBenchmark("filter_listing/10MiB", filter_file, "L10.TXT", small),
      benchmark::RegisterBenchmark("filter_listing/100MiB", filter_file, "L100.TXT", large),
      benchmark::RegisterBenchmark("channel_bytes/100MiB", take_bytes, "L100.TXT", large),
      benchmark::RegisterBenchmark("copy/100MiB/512B", copy_file, "L100.TXT", large, 512),
      benchmark::RegisterBenchmark("copy/100MiB/1MiB", copy_file, "L100.TXT", large, kMiB),
      benchmark::RegisterBenchmark("cat/100MiB", cat_file, "L100.TXT", large),
  };
  for (benchmark::internal::Benchmark* b : all) b->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace
}  // namespace sashirok

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    sashirok::Workspace workspace;
    sashirok::register_benchmarks();
    benchmark::RunSpecifiedBenchmarks();
  } catch (const sashirok::RunFailure& failure) {
    std::fprintf(stderr, "run failure %d\n", static_cast<int>(failure.error()));
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
