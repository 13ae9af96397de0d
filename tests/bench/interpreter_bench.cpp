// The sysop's side of every byte: the local ANSI interpreter with the console
// model behind it, against an independent terminal emulator with a screen
// (libvterm), both fed the same 4 MB of colour art in the same 4 KB pieces.
// The console has the door's text window above the status line (rows 1-23);
// the emulator is 80x23. bytes_per_second is the figure to compare.
#include <benchmark/benchmark.h>

#include <string_view>

#include "door/ansi/local_ansi.h"
#include "platform/screen/console.h"
#include "tests/bench/door_run.h"

#ifdef POLLWICK_BENCH_VTERM
#include <vterm.h>
#endif

namespace pollwick::bench {
namespace {

constexpr std::size_t kArtBytes = 4'000'000;
constexpr std::size_t kPiece = 4096;
constexpr int kWindowRows = 23;

// Made afresh for each benchmark and freed after it, so that the processes
// the door benchmarks start do not inherit it.
std::string Art() { return ArtWriter(4).AtLeast(kArtBytes); }

template <typename Feed>
void FeedInPieces(const std::string& art, Feed feed) {
  for (std::size_t at = 0; at < art.size(); at += kPiece) feed(std::string_view(art).substr(at, kPiece));
}

void Interpreter_LocalAnsi(benchmark::State& state) {
  const std::string art = Art();
  Console console;
  console.SetWindow(1, 1, kWindowRows, Console::kColumns);
  LocalAnsi local(console);
  for ([[maybe_unused]] auto _ : state) {
    FeedInPieces(art, [&](std::string_view piece) { LocalWrite(local, LineEnd::kNone, piece); });
    benchmark::DoNotOptimize(console.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(Interpreter_LocalAnsi)->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);

#ifdef POLLWICK_BENCH_VTERM
void Interpreter_Libvterm(benchmark::State& state) {
  const std::string art = Art();
  VTerm* vt = vterm_new(kWindowRows, Console::kColumns);
  // The art is CP437: bytes as they are, not UTF-8.
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for ([[maybe_unused]] auto _ : state) {
    FeedInPieces(art, [&](std::string_view piece) {
      vterm_input_write(vt, piece.data(), piece.size());
      vterm_screen_flush_damage(screen);
    });
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * art.size()));
}
BENCHMARK(Interpreter_Libvterm)->Iterations(3)->Repetitions(5)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace pollwick::bench
