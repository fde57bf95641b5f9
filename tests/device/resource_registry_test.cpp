/*
 * Exercises the vexel's resource registry. It checks how ids are handed out, how registration and
 * unregistration are logged, that nothing is written without the detailed log, and that the
 * release and rebuild walks survive callbacks which change the list during the walk.
 */
#include "device/resource_registry.h"
#include "device/zq_vexel.h"
#include "tests/device/vexel_fixture.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

// An object that is registered by the test itself.
class RegisteredThing : public TObject {};

namespace device_test {
namespace {

using ResourceRegistryTest = VexelTest;

// Returns the registered ids in list order.
std::vector<std::int32_t> Ids(const TZQVexel &vexel) {
  std::vector<std::int32_t> ids;
  for (const auto &entry : vexel.Resources)
    ids.push_back(entry->ID);
  return ids;
}

// Ids 0, 1 and 2 are handed out in order. After 1 is removed, the next id is 3 rather than 1, and
// the list keeps its order 0, 2, 3.
TEST_F(ResourceRegistryTest, GivesIdsInOrderAndNeverReusesOne) {
  Load();
  RegisteredThing thing;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(vexel->RegisterResource(&thing, "", nullptr, nullptr, nullptr, nullptr), i);
  vexel->UnregisterResource(1);
  EXPECT_EQ(vexel->RegisterResource(&thing, "", nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_THAT(Ids(*vexel), ElementsAre(0, 2, 3));
  // Every entry points at the local thing, so the registry is emptied directly before that object
  // goes out of scope.
  vexel->Resources.clear();
}

TEST_F(ResourceRegistryTest, LogsRegistrationsWithClassNameAndReportsUnknownIds) {
  Load();
  // The log written by Load is deleted and its counters reset, so LogMessages sees only the
  // registry's lines.
  std::filesystem::remove(folder / DebugLogFileName);
  LogLineCount = 0;
  LogIndent = 0;
  RegisteredThing thing;
  vexel->RegisterResource(&thing, "", nullptr, nullptr, nullptr, nullptr);
  // The name is passed in code page 932 because the log is written in it; LogMessages converts it
  // back to UTF-8.
  vexel->RegisterResource(&thing, win32::Utf8ToCp932("背景"), nullptr, nullptr, nullptr, nullptr);
  vexel->UnregisterResource(1);
  // The second unregistration of id 1 finds no entry, and only an error line is logged.
  vexel->UnregisterResource(1);
  EXPECT_THAT(LogMessages(),
              ElementsAre("ZQVexelリソース(RegisteredThing)を登録します ID は 0() です",
                          "ZQVexelリソース(RegisteredThing)を登録します ID は 1(背景) です",
                          "ZQVexelリソース(RegisteredThing) : ID 1(背景) を登録解除します",
                          "リストに入ってないZQVexelリソース(ID:1)が、UnregisterResource手続きに渡"
                          "されました(Error Code = UNKNOWN ERROR ... $00000001)"));
  vexel->Resources.clear();
}

TEST_F(ResourceRegistryTest, WritesNothingWithoutDetailedLog) {
  // The debug message switch is on but the detailed log is off, so registering and unregistering
  // create no log file.
  Load({zqoDebugMessage});
  RegisteredThing thing;
  vexel->UnregisterResource(
      vexel->RegisterResource(&thing, "x", nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(LogExists());
}

// First, second and third receive ids 0, 1 and 2. A release callback removes entries that the walk
// has not reached yet, and a rebuild callback adds an entry during the walk. Neither removed entry
// nor the late one is called back in that walk, and the late entry takes id 3.
TEST_F(ResourceRegistryTest, WalksSurviveCallbacksThatUnregisterEntries) {
  Load();
  RegisteredThing thing;
  std::vector<std::string> calls;
  std::int32_t first = 0, second = 0, third = 0;
  // The first entry's release removes itself and the second; the third still gets its call.
  first = vexel->RegisterResource(
      &thing, "first",
      [&] {
        calls.push_back("release first");
        vexel->UnregisterResource(first);
        vexel->UnregisterResource(second);
      },
      [&] { calls.push_back("rebuild first"); }, nullptr, nullptr);
  second = vexel->RegisterResource(
      &thing, "second", [&] { calls.push_back("release second"); }, nullptr, nullptr, nullptr);
  third = vexel->RegisterResource(
      &thing, "third", [&] { calls.push_back("release third"); },
      [&] {
        calls.push_back("rebuild third");
        vexel->RegisterResource(
            &thing, "late", nullptr, [&] { calls.push_back("rebuild late"); }, nullptr, nullptr);
      },
      nullptr, nullptr);
  vexel->ReleaseAllResources();
  vexel->RebuildAllResources();
  EXPECT_THAT(calls, ElementsAre("release first", "release third", "rebuild third"));
  EXPECT_THAT(Ids(*vexel), ElementsAre(third, 3));
  vexel->Resources.clear();
}

} // namespace
} // namespace device_test
