#include "tests/support/sound_server.h"

#include "tests/support/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace support {

namespace {

constexpr const char *SinkName = "test_sink";
// A sample of the monitor farther from zero than this is sound; silence records as zeros.
constexpr int SilenceLimit = 64;

} // namespace

SoundServer::SoundServer(const std::filesystem::path &folder) : folder_(folder) {
  std::filesystem::create_directories(folder_ / "runtime");
  // Clients never start a server of their own when this one is gone.
  WriteFile(folder_ / "client.conf", "autospawn = no\n");
  Start();
}

std::map<std::string, std::string> SoundServer::ServerEnvironment() const {
  const std::string runtime = (folder_ / "runtime").string();
  return {{"HOME", folder_.string()},
          {"XDG_RUNTIME_DIR", runtime},
          {"PULSE_RUNTIME_PATH", runtime},
          {"PULSE_STATE_PATH", (folder_ / "state").string()},
          {"XDG_CONFIG_HOME", (folder_ / "config").string()},
          {"PULSE_CLIENTCONFIG", (folder_ / "client.conf").string()}};
}

std::map<std::string, std::string> SoundServer::ClientEnvironment() const {
  return {{"PULSE_SERVER", "unix:" + (folder_ / "native").string()},
          {"PULSE_CLIENTCONFIG", (folder_ / "client.conf").string()},
          {"SDL_AUDIODRIVER", "pulseaudio"}};
}

void SoundServer::Start() {
  // No default script (-n): the one socket, anonymous as the test's clients are, and the sink.
  // It ends with the test program, which may end without its destructors (a sanitizer's halt):
  // left behind, it would hold the test's output open, and CTest would wait on it.
  server_ = support::Start(
      {"setpriv", "--pdeathsig=KILL", "--", "pulseaudio", "-n", "--daemonize=no", "--system=no",
       "--exit-idle-time=-1", "--log-level=error", "--use-pid-file=no", "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + (folder_ / "native").string(), "-L",
       std::string("module-null-sink sink_name=") + SinkName},
      {.environment = ServerEnvironment()});
  std::map<std::string, std::string> client = ClientEnvironment();
  client.erase("SDL_AUDIODRIVER");
  const bool answers = WaitUntil([&] {
    return !WaitForExit(server_, 0ms) && Run({"pactl", "info"}, {.environment = client}) == 0;
  });
  if (!answers)
    throw std::runtime_error("the test's sound server did not start");
}

void SoundServer::Kill() { support::Kill(server_); }

bool SoundServer::HearsSound(std::chrono::milliseconds deadline) const {
  std::map<std::string, std::string> client = ClientEnvironment();
  client.erase("SDL_AUDIODRIVER");
  Process recorder =
      support::Start({"parecord", "--raw", "--format=s16le", "--channels=1", "--rate=8000",
                      std::string("--device=") + SinkName + ".monitor"},
                     {.environment = client, .pipes = true});
  bool heard = false;
  WaitUntil(
      [&] {
        pollfd ready{recorder.output, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0)
          return false;
        std::int16_t samples[1024];
        const ssize_t got = ::read(recorder.output, samples, sizeof samples);
        for (ssize_t k = 0; k < got / static_cast<ssize_t>(sizeof samples[0]); ++k)
          heard = heard || std::abs(samples[k]) > SilenceLimit;
        return heard;
      },
      deadline);
  return heard;
}

} // namespace support
