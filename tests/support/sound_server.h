// A sound server of the test's own: PulseAudio with one null sink, in a folder of the test (its
// socket, runtime, state and configuration there), so it shares nothing with a desktop's. A test
// kills it and starts it again as an update or a Bluetooth switch restarts a user's, and hears
// what its clients play by recording the sink's monitor.
//
//   support::SoundServer server(folder / "sound");
//   support::Process saver = support::Start({...}, {.environment = server.ClientEnvironment()});
//   EXPECT_TRUE(server.HearsSound());
#pragma once

#include "tests/support/process.h"

#include <filesystem>
#include <map>
#include <string>

namespace support {

class SoundServer {
public:
  // Starts the server and waits until it answers; throws std::runtime_error when it does not.
  explicit SoundServer(const std::filesystem::path &folder);
  SoundServer(const SoundServer &) = delete;
  SoundServer &operator=(const SoundServer &) = delete;

  // Kills the server at once (SIGKILL, no goodbye to its clients) and waits for its end.
  void Kill();
  // Starts it again on the same socket and waits until it answers.
  void Start();

  // What a client's environment needs to play on this server through SDL: the server's
  // address, no server started on its own, SDL's PulseAudio driver.
  std::map<std::string, std::string> ClientEnvironment() const;
  // Whether the sink's monitor gives a sample louder than silence before the deadline.
  bool HearsSound(std::chrono::milliseconds deadline = kDeadline) const;

private:
  std::map<std::string, std::string> ServerEnvironment() const;

  std::filesystem::path folder_;
  Process server_;
};

} // namespace support
