// One whole conversion through the three real programs (sashirok, the
// bundled command processor twice, fumenout), with no terminal, beside what
// any run of four processes pays, timed in the same repetition: four starts
// of /bin/true, four of a statically linked program that does nothing, and
// the conversion's four starts in the conversion's shape by a program that
// does nothing else (sashirok_bench_shape). Each repetition is one
// conversion of a 120-move record; the figures are medians over the
// repetitions.
//
// The world lies in a fresh directory under SASHIROK_BENCH_DIR (else /tmp):
//
//   SKnnnnnn/            other entries "beside the working directory"
//   SKnnnnnn/world/      the working directory: sashirok.env, rec/, ki2/, sys/
//
// and the same conversion is repeated with 1,000, 20,000 and 100,000 other
// entries in rec/ (the record directory), ki2/ (the KI2 directory) and
// SKnnnnnn/ (beside the working directory).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix/executable_path.h"
#include "record/board.h"

extern char** environ;

namespace sashirok {
namespace {

namespace fs = std::filesystem;
using record::Move;
using record::MoveFault;
using record::Piece;
using record::Position;
using record::Side;
using record::Square;

constexpr int kMoves = 120;
constexpr int kRepetitions = 50;

// QZSYSTEMDIR：sys/, QZ２棋譜DIR：rec/, KI2棋譜DIR ：ki2/
const std::string kSettings =
    "QZSYSTEMDIR\x81\x46sys/\r\n"
    "QZ\x82\x51\x8A\xFB\x95\x88"
    "DIR\x81\x46rec/\r\n"
    "KI2\x8A\xFB\x95\x88"
    "DIR \x81\x46ki2/\r\n";

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string csa_square(Square square) {
  return {static_cast<char>('0' + square.file), static_cast<char>('0' + square.rank)};
}

// A game of `moves` moves that the host tool accepts, in CSA: at each turn a
// move picked at random, with a fixed seed, from every move the board allows.
std::string random_game(int moves) {
  constexpr const char* kLetters[] = {"FU", "KY", "KE", "GI", "KI", "KA", "HI",
                                      "OU", "TO", "NY", "NK", "NG", "UM", "RY"};
  std::mt19937 random(20240611);
  Position position = Position::standard();
  std::string csa = "V2.2\nN+Sente\nN-Gote\nPI\n+\n";
  for (int played = 0; played < moves; ++played) {
    std::vector<Move> allowed;
    for (int from = 0; from <= 81; ++from) {
      for (int to = 1; to <= 81; ++to) {
        const Square target{(to - 1) % 9 + 1, (to - 1) / 9 + 1};
        for (int kind = 0; kind < record::kPieceKinds; ++kind) {
          for (bool promotes : {false, true}) {
            Move move;
            if (from > 0) move.from = Square{(from - 1) % 9 + 1, (from - 1) / 9 + 1};
            move.to = target;
            move.piece = static_cast<Piece>(kind);
            move.promotes = promotes;
            if (position.check(move) == MoveFault::none) allowed.push_back(move);
          }
        }
      }
    }
    if (allowed.empty()) throw std::runtime_error("the random game is stuck");
    const Move move = allowed[random() % allowed.size()];
    const Piece after = move.promotes ? record::promoted(move.piece) : move.piece;
    csa += position.to_move() == Side::black ? '+' : '-';
    csa += move.from ? csa_square(*move.from) : "00";
    csa += csa_square(move.to);
    csa += kLetters[static_cast<int>(after)];
    csa += "\nT3\n";
    position.play(move);
  }
  return csa;
}

double now_ms() {
  timespec at{};
  ::clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
}

// Runs `program` in a session of its own (no controlling terminal), standard
// input from `input`, the other two to /dev/null, and waits for it. Returns
// its wait status; `peak_kib` gets its peak resident size and its children's.
int run_program(const std::string& program, const char* input, long* peak_kib = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    errno = error;
    fail("spawn " + program);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait");
  if (peak_kib) *peak_kib = usage.ru_maxrss;
  return status;
}

void make_entries(const fs::path& directory, const char* pattern, int count) {
  char name[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, pattern, i);
    const int fd = ::open((directory / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) fail(name);
    ::close(fd);
  }
}

// The world of every benchmark; entries are added before a benchmark and
// taken away after it.
class World {
 public:
  World() {
    const char* parent = std::getenv("SASHIROK_BENCH_DIR");
    // SK and digits: a name that is its own old-system form.
    for (int attempt = 0;; ++attempt) {
      char name[16];
      std::snprintf(name, sizeof name, "SK%06d", (::getpid() + attempt) % 1000000);
      base_ = fs::path(parent ? parent : "/tmp") / name;
      if (::mkdir(base_.c_str(), 0755) == 0) break;
      if (errno != EEXIST || attempt > 100) fail(base_.string());
    }
    base_ = fs::canonical(base_);
    root_ = base_ / "world";
    for (const char* directory : {"", "/rec", "/ki2", "/sys"})
      fs::create_directory(root_.string() + directory);
    std::ofstream(root_ / "sashirok.env", std::ios::binary) << kSettings;
    std::ofstream(root_ / "rec/game1.csa", std::ios::binary) << random_game(kMoves);
    std::ofstream(root_ / "input", std::ios::binary) << "game1\n";

    const std::optional<std::string> self = posix::executable_path();
    if (!self) throw std::runtime_error("where is the benchmark?");
    const fs::path bin = fs::path(*self).parent_path();
    sashirok_ = (bin / "sashirok").string();
    shape_ = (bin / "sashirok_bench_shape").string();
    nothing_ = (bin / "sashirok_bench_nothing").string();
    fs::copy_file(bin / "fumenout", root_ / "sys/fumenout");
    fs::current_path(root_);
    // The conversion's default command processor is the bundled one.
    ::unsetenv("COMSPEC");
  }
  ~World() {
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(base_, ignored);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Where `place` entries go, and the pattern of their names.
  fs::path directory(int place) const {
    return place == 0 ? root_ / "rec" : place == 1 ? root_ / "ki2" : base_;
  }
  static const char* pattern(int place) {
    return place == 0 ? "g%06d.csa" : place == 1 ? "G%06d.KI2" : "e%06d";
  }

  // The programs that stand for the floor under a conversion.
  const std::string& shape() const { return shape_; }
  const std::string& nothing() const { return nothing_; }

  // One conversion: its time in ms. Fails unless the KI2 record was written.
  double convert(long& peak_kib) {
    const double start = now_ms();
    const int status = run_program(sashirok_, "input", &peak_kib);
    const double taken = now_ms() - start;
    struct stat info;
    if (status != 0 || ::stat("ki2/GAME1.KI2", &info) != 0 || info.st_size < 100 * kMoves / 10)
      throw std::runtime_error("the conversion did not write ki2/GAME1.KI2");
    // Every repetition converts anew, as a new record is; and, as when a
    // user converts the next record, the KI2 directory last changed a while
    // ago, not within the file system's clock tick.
    ::unlink("ki2/GAME1.KI2");
    const timespec pause{0, 30'000'000};
    ::nanosleep(&pause, nullptr);
    return taken;
  }

 private:
  fs::path base_;
  fs::path root_;
  std::string sashirok_;
  std::string shape_;
  std::string nothing_;
};

World* world = nullptr;

// The other entries in place now: the first repetition of a benchmark puts
// its own in place of the last benchmark's.
struct Entries {
  int place = 0;
  int count = 0;
} present;

void remove_entries() {
  char name[64];
  for (int i = 0; i < present.count; ++i) {
    std::snprintf(name, sizeof name, World::pattern(present.place), i);
    ::unlink((world->directory(present.place) / name).c_str());
  }
  // A directory keeps the size its most entries gave it, and a listing
  // reads all of it: the next benchmark gets a record or KI2 directory that
  // never held them. (Beside the working directory the counts only grow.)
  if (present.count > 0 && present.place != 2) {
    const fs::path directory = world->directory(present.place);
    const fs::path fresh = directory.string() + "-new";
    fs::create_directory(fresh);
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
      fs::rename(entry.path(), fresh / entry.path().filename());
    fs::remove(directory);
    fs::rename(fresh, directory);
  }
  present = {};
}

void place_entries(int place, int count) {
  if (present.place == place && present.count == count) return;
  remove_entries();
  make_entries(world->directory(place), World::pattern(place), count);
  present = {place, count};
}

// How long `program` takes `times` times one after another, in ms.
double time_starts(const std::string& program, int times) {
  const double start = now_ms();
  for (int i = 0; i < times; ++i)
    if (run_program(program, "/dev/null") != 0) throw std::runtime_error(program + " failed");
  return now_ms() - start;
}

// Four bare process starts of each kind, the four starts in the
// conversion's shape, then one conversion; the conversion's time is the
// repetition's. `ratio` is the conversion over four /bin/true, `own_ms` the
// conversion less its shape: the programs' own work.
void conversion(benchmark::State& state) {
  place_entries(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double true4_ms = 0, static4_ms = 0, shape_ms = 0, ratio = 0, own_ms = 0;
  long peak_kib = 0;
  for (auto _ : state) {
    true4_ms = time_starts("/bin/true", 4);
    static4_ms = time_starts(world->nothing(), 4);
    shape_ms = time_starts(world->shape(), 1);
    const double taken = world->convert(peak_kib);
    ratio = taken / true4_ms;
    own_ms = taken - shape_ms;
    state.SetIterationTime(taken / 1e3);
  }
  state.counters["true4_ms"] = true4_ms;
  state.counters["static4_ms"] = static4_ms;
  state.counters["shape_ms"] = shape_ms;
  state.counters["own_ms"] = own_ms;
  state.counters["ratio"] = ratio;
  state.counters["peak_rss_KiB"] = static_cast<double>(peak_kib);
}

}  // namespace
}  // namespace sashirok

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    sashirok::World world;
    sashirok::world = &world;
    auto* b = benchmark::RegisterBenchmark("conversion", sashirok::conversion);
    b->ArgNames({"place", "entries"})->Args({0, 0});
    for (int place : {0, 1, 2})
      for (int count : {1000, 20000, 100000}) b->Args({place, count});
    b->Iterations(1)
        ->Repetitions(sashirok::kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    sashirok::remove_entries();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
