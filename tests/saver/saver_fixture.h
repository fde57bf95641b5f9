// A saver form started as "/s" starts it, on the software device and with no screen: its data
// files are made here, the clock is a manual one that the frame's sleep advances, the random
// generator is scripted and the debug log lies in a folder of its own.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"
#include "scene/rendering_queue.h"
#include "tests/saver/scripted_random.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace saver_test {

// Sizes of the firefly pictures that the fixture packs into sayloom.vla.
constexpr int BodyWidth = 40;
constexpr int BodyHeight = 30;
constexpr int GlowWidth = 48;
constexpr int GlowHeight = 40;

class SaverFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file into the user data folder, code page 932 name given in UTF-8.
  void WriteUserFile(const std::string &utf8Name, const std::string &bytes);
  // Creates the form; FormCreate runs with the clock at `now`.
  void CreateSaver();
  // One idle pass as the application makes it; returns Done.
  bool Pass();
  // Moves the clock to the moment the next frame is due and runs that frame's pass.
  void NextFrame();
  // Runs DrawScene inside a scene of the device and returns the sprites it queued, in order.
  std::vector<TPVSpriteItem> DrawSceneSprites();
  // Frames until `done` holds, at most `limit`; returns how many ran.
  int FramesUntil(const std::function<bool()> &done, int limit);
  // The back buffer's pixels as a picture (A8R8G8B8, top row first).
  std::vector<std::uint32_t> BackBufferPixels(int &width, int &height);

  std::unique_ptr<vcl::ApplicationScope> AppScope;
  win32::ManualClock Clock{100000};
  std::vector<DWORD> Sleeps;
  TScriptedRandom Draws;
  std::filesystem::path Folder;
  std::filesystem::path UserData;
  TSayloomLumivaneSaverForm *Form = nullptr;
};

} // namespace saver_test
