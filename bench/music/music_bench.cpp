// The music's costs on one core: the set-up in random play over a tree of 40 folders with 50
// entries each (1,000 of them music files), which runs inside one frame pass; the per-pass
// check while an MP3 file plays; and the MIDI player's mode, asked every 40th pass. The audio
// driver is SDL's dummy one; the clock is a manual one.
//
// Figures in real time as well: the longest gap between two presented frames when a MIDI piece
// or a 10-minute VBR MP3 piece starts between them, and across the set-up's pass of a saver
// started afresh, which starts the first piece and, for MIDI, needs the synthesizer (frames come
// every 25 ms, so the goal is under 40 ms); and how long after its last note a 1 s MIDI piece is
// started again (goal: within 2 s).
#include "platform/vcl/forms.h"
#include "platform/vcl/media_player.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"
#include "tests/support/files.h"
#include "tests/support/music_files.h"
#include "tests/support/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr int TreeFolders = 40;
constexpr int EntriesPerFolder = 50;

const std::filesystem::path &BenchFolder() {
  static const std::filesystem::path folder = support::FreshFolder("music_bench");
  return folder;
}

// Half of every folder's entries are short MP3 files, the rest pictures and notes.
std::filesystem::path MusicTree() {
  const std::filesystem::path root = BenchFolder() / "tree";
  std::filesystem::remove_all(root);
  const std::string mp3 = support::Mp3FileBytes(1);
  for (int folder = 0; folder < TreeFolders; ++folder) {
    const std::filesystem::path path =
        root / ("disc" + std::to_string(folder / 8)) / ("album" + std::to_string(folder));
    std::filesystem::create_directories(path);
    for (int entry = 0; entry < EntriesPerFolder; ++entry)
      support::WriteFile(path /
                             ("track" + std::to_string(entry) + (entry % 2 == 0 ? ".mp3" : ".jpg")),
                         entry % 2 == 0 ? mp3 : "x");
  }
  return root;
}

struct MusicUnderTest {
  // The Windows folder and the user data folder below the bench's folder, the environment of a
  // saver with no screen and no sound card.
  static void Folders() {
    std::filesystem::create_directories(BenchFolder() / "Windows");
    std::filesystem::create_directories(DataFolder());
    ::setenv("WINDIR", (BenchFolder() / "Windows").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  static std::filesystem::path DataFolder() {
    return BenchFolder() / "Brellwick" / "SayloomLumivaneSaverData";
  }

  explicit MusicUnderTest(const std::string &settings) {
    Folders();
    support::WriteFile(DataFolder() / "Settei.ini", settings);
    scope = std::make_unique<vcl::ApplicationScope>();
    win32::SetTimeHook([this] { return clock.Now(); });
    win32::SetSleepHook([](DWORD) {});
    Application->CreateForm(form);
    form->MusicStarted = true;
  }
  ~MusicUnderTest() {
    form->Close();
    form->Free();
    scope.reset();
    win32::SetSleepHook(nullptr);
    win32::SetTimeHook(nullptr);
  }

  win32::ManualClock clock{100000};
  std::unique_ptr<vcl::ApplicationScope> scope;
  TSayloomLumivaneSaverForm *form = nullptr;
};

std::string Settings(bool random, const std::filesystem::path &name,
                     const std::filesystem::path &folder) {
  return "[BGM]\r\nMusic=1\r\nRandom=" + std::string(random ? "1" : "0") +
         "\r\nMusicName=" + name.string() + "\r\nMusicFolda=" + folder.string() + "\r\n";
}

void BM_RandomSetUpOverALargeTree(benchmark::State &state) {
  MusicUnderTest music(Settings(true, "", MusicTree()));
  for (auto _ : state) {
    music.form->MusicRandom = true;
    music.form->SetUpMusic();
  }
  state.counters["files"] = static_cast<double>(music.form->MusicCount);
}
BENCHMARK(BM_RandomSetUpOverALargeTree)->Unit(benchmark::kMillisecond);

void BM_MonitorWhileAnMp3FilePlays(benchmark::State &state) {
  const std::filesystem::path file = BenchFolder() / "long.mp3";
  support::WriteFile(file, support::Mp3FileBytes(30));
  MusicUnderTest music(Settings(false, file, ""));
  music.form->SetUpMusic();
  for (auto _ : state)
    music.form->MonitorMusic();
}
BENCHMARK(BM_MonitorWhileAnMp3FilePlays);

void BM_MidiPlayerMode(benchmark::State &state) {
  const std::filesystem::path file = BenchFolder() / "long.mid";
  support::WriteFile(file, support::MidiFileBytes(60000));
  MusicUnderTest music(Settings(false, file, ""));
  music.form->SetUpMusic();
  for (auto _ : state)
    benchmark::DoNotOptimize(music.form->MediaPlayer1->Mode());
}
BENCHMARK(BM_MidiPlayerMode);

using SteadyClock = std::chrono::steady_clock;
constexpr auto FramePeriod = std::chrono::milliseconds(25);

double Milliseconds(SteadyClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The frame loop's own processor time, which other programs on a loaded machine do not stretch.
double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Each iteration presents a frame, starts the piece in the next pass and presents that pass's
// frame; the gap is the frame period, or the pass when it takes longer. On a loaded machine the
// pass's processor time shows what it costs without the waits for a core.
template <class StartPiece>
void MeasureFrameGapWhileAPieceStarts(benchmark::State &state, MusicUnderTest &music,
                                      StartPiece startPiece) {
  music.form->SetUpMusic();
  double longest = 0;
  double longestPass = 0;
  double longestPassCpu = 0;
  for (auto _ : state) {
    music.form->RenderFrame();
    const SteadyClock::time_point presented = SteadyClock::now();
    const double presentedCpu = ThreadCpuMilliseconds();
    startPiece();
    music.form->RenderFrame();
    const SteadyClock::duration pass = SteadyClock::now() - presented;
    const double gap = Milliseconds(std::max<SteadyClock::duration>(pass, FramePeriod));
    longest = std::max(longest, gap);
    longestPass = std::max(longestPass, Milliseconds(pass));
    longestPassCpu = std::max(longestPassCpu, ThreadCpuMilliseconds() - presentedCpu);
    state.SetIterationTime(gap / 1000);
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["longest_pass_ms"] = longestPass;
  state.counters["longest_pass_cpu_ms"] = longestPassCpu;
}

void BM_FrameGapWhileAMidiPieceStarts(benchmark::State &state) {
  std::filesystem::create_directories(BenchFolder());
  const std::filesystem::path file = BenchFolder() / "start.mid";
  support::WriteFile(file, support::MidiFileBytes(60000));
  MusicUnderTest music(Settings(false, file, ""));
  MeasureFrameGapWhileAPieceStarts(state, music, [&music] { music.form->PlayMidi(); });
}
BENCHMARK(BM_FrameGapWhileAMidiPieceStarts)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// A 10-minute piece of about 23,000 frames at a variable rate and no header frame, so its
// playing time is found by walking all of them.
void BM_FrameGapWhileATenMinuteVbrPieceStarts(benchmark::State &state) {
  std::filesystem::create_directories(BenchFolder());
  const std::filesystem::path file = BenchFolder() / "start.mp3";
  support::WriteFile(file, support::Mp3FileBytes(600, support::Mp3Rate::Variable));
  MusicUnderTest music(Settings(false, file, ""));
  MeasureFrameGapWhileAPieceStarts(state, music, [&music] { music.form->PlayMp3(); });
}
BENCHMARK(BM_FrameGapWhileATenMinuteVbrPieceStarts)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// Frame passes in real time, 25 ms apart, replay a 1 s MIDI piece; an iteration is the time
// from its start to its next start, less the note.
void BM_MidiReplayAfterTheLastNote(benchmark::State &state) {
  constexpr int NoteMs = 1000;
  std::filesystem::create_directories(BenchFolder());
  const std::filesystem::path file = BenchFolder() / "short.mid";
  support::WriteFile(file, support::MidiFileBytes(NoteMs));
  MusicUnderTest music(Settings(false, file, ""));
  music.form->SetUpMusic();
  double longest = 0;
  for (auto _ : state) {
    music.form->PlayMidi();
    const SteadyClock::time_point started = SteadyClock::now();
    SteadyClock::time_point pass = started;
    // The replay restarts the player: it is playing again after a pass in which it was not.
    bool stopped = false;
    while (SteadyClock::now() - started < std::chrono::seconds(10)) {
      pass += FramePeriod;
      std::this_thread::sleep_until(pass);
      stopped = stopped || music.form->MediaPlayer1->Mode() != mpPlaying;
      music.form->MonitorMusic();
      if (stopped && music.form->MediaPlayer1->Mode() == mpPlaying)
        break;
    }
    const double late = Milliseconds(SteadyClock::now() - started) - NoteMs;
    longest = std::max(longest, late);
    state.SetIterationTime(late / 1000);
  }
  state.counters["longest_after_last_note_ms"] = longest;
}
BENCHMARK(BM_MidiReplayAfterTheLastNote)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

constexpr std::string_view FirstSetUpSwitch = "--first-set-up";

// In a run of its own (the synthesizer is made once a process): a saver whose one piece is
// `piece` runs its frame loop in real time from its creation to a few frames past the music's
// set-up. Prints the gap between the frame presented before the set-up's pass and that pass's
// frame, the pass's time and its processor time, in milliseconds.
int RunFirstSetUp(const std::filesystem::path &piece) {
  constexpr int FramesAfterTheSetUp = 5;
  MusicUnderTest::Folders();
  support::WriteFile(MusicUnderTest::DataFolder() / "Settei.ini", Settings(false, piece, ""));
  vcl::ApplicationScope scope;
  // The frame sleeps right after its present; a pass too long to sleep presents as it returns.
  std::optional<SteadyClock::time_point> sleptAt;
  win32::SetSleepHook([&sleptAt](DWORD milliseconds) {
    sleptAt = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  });
  TSayloomLumivaneSaverForm *form = nullptr;
  Application->CreateForm(form);
  std::optional<SteadyClock::time_point> presented;
  double gap = 0;
  double pass = 0;
  double passCpu = 0;
  int framesAfter = 0;
  const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(30);
  while (framesAfter < FramesAfterTheSetUp && SteadyClock::now() < deadline) {
    const bool setUpBefore = form->MusicStarted;
    const DWORD frameBefore = form->LastFrameTime;
    const SteadyClock::time_point start = SteadyClock::now();
    const double startCpu = ThreadCpuMilliseconds();
    sleptAt.reset();
    bool done = false;
    form->ApplicationEvents1Idle(nullptr, done);
    if (form->LastFrameTime == frameBefore) {
      // Not yet due: the application calls its idle handler again within a millisecond.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const SteadyClock::time_point present = sleptAt.value_or(SteadyClock::now());
    if (!setUpBefore && form->MusicStarted && presented) {
      gap = Milliseconds(present - *presented);
      pass = Milliseconds(present - start);
      passCpu = ThreadCpuMilliseconds() - startCpu;
    }
    framesAfter += form->MusicStarted ? 1 : 0;
    presented = present;
  }
  std::printf("%.3f %.3f %.3f\n", gap, pass, passCpu);
  form->Close();
  form->Free();
  win32::SetSleepHook(nullptr);
  return framesAfter == FramesAfterTheSetUp ? 0 : 1;
}

// Each iteration is a saver started afresh in a run of this program, so each meets the first
// set-up of a process, with the worker that makes the synthesizer started with its media player.
void MeasureTheFirstSetUp(benchmark::State &state, const std::filesystem::path &piece) {
  double longestGap = 0;
  double longestPresentedGap = 0;
  double longestPass = 0;
  double longestPassCpu = 0;
  for (auto _ : state) {
    support::Process run =
        support::Start({"/proc/self/exe", std::string(FirstSetUpSwitch), piece.string()},
                       {.environment = {{"QT_QPA_PLATFORM", "offscreen"}}, .pipes = true});
    std::istringstream figures(support::ReadToEnd(run.output));
    double presentedGap = 0;
    double pass = 0;
    double passCpu = 0;
    if (!(figures >> presentedGap >> pass >> passCpu) || support::WaitForExit(run) != 0) {
      state.SkipWithError("the saver's run gave no figures");
      break;
    }
    // As for a piece started later: the frame period, or the pass when it takes longer. The
    // gap between the presents also holds the previous frame's wait for its period's end.
    const double gap = std::max(pass, Milliseconds(FramePeriod));
    longestGap = std::max(longestGap, gap);
    longestPresentedGap = std::max(longestPresentedGap, presentedGap);
    longestPass = std::max(longestPass, pass);
    longestPassCpu = std::max(longestPassCpu, passCpu);
    state.SetIterationTime(gap / 1000);
  }
  state.counters["longest_gap_ms"] = longestGap;
  state.counters["longest_presented_gap_ms"] = longestPresentedGap;
  state.counters["longest_pass_ms"] = longestPass;
  state.counters["longest_pass_cpu_ms"] = longestPassCpu;
}

// A piece of the size of a typical game or web MIDI file, and a dense one of 5 MB.
void BM_FrameGapAcrossTheFirstSetUpOfAMidiPiece(benchmark::State &state) {
  const std::filesystem::path file =
      BenchFolder() / ("first_" + std::to_string(state.range(0)) + ".mid");
  support::WriteFile(file, support::MidiPieceBytes(static_cast<std::size_t>(state.range(0))));
  MeasureTheFirstSetUp(state, file);
}
BENCHMARK(BM_FrameGapAcrossTheFirstSetUpOfAMidiPiece)
    ->Arg(31 << 10)
    ->Arg(5 << 20)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

void BM_FrameGapAcrossTheFirstSetUpOfATenMinuteVbrPiece(benchmark::State &state) {
  const std::filesystem::path file = BenchFolder() / "first.mp3";
  support::WriteFile(file, support::Mp3FileBytes(600, support::Mp3Rate::Variable));
  MeasureTheFirstSetUp(state, file);
}
BENCHMARK(BM_FrameGapAcrossTheFirstSetUpOfATenMinuteVbrPiece)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && argv[1] == FirstSetUpSwitch)
    return RunFirstSetUp(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
