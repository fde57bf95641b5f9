/*
 * Keeps the device component's list of device-dependent resources. Each registration gets the next
 * ID and an owned entry that holds the object, its name and four callbacks. Unregistering removes
 * an entry by its ID. The release and rebuild walks call one callback of each entry.
 */
#include "device/resource_registry.h"

#include "device/debug_log.h"
#include "device/zq_vexel.h"
#include "platform/vcl/sysutils.h"

#include <algorithm>

namespace {

AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// Calls one callback of every entry the registry held when the walk began, in registration
// order. A callback may unregister entries (its own included): those not yet reached are skipped,
// and the callback being run is a copy, so it survives its own entry.
void WalkEntries(std::vector<std::unique_ptr<TZQResourceDesc>> &resources,
                 TZQMethod TZQResourceDesc::*callback) {
  std::vector<std::int32_t> ids;
  for (const auto &entry : resources)
    ids.push_back(entry->ID);
  for (std::int32_t id : ids) {
    // Each ID is looked up afresh, because erasing from the vector invalidates iterators taken
    // before a callback ran.
    auto found = std::find_if(resources.begin(), resources.end(),
                              [id](const auto &entry) { return entry->ID == id; });
    if (found == resources.end())
      continue;
    TZQMethod method = (**found).*callback;
    // An entry may leave a callback empty; such an entry is passed over.
    if (method)
      method();
  }
}

} // namespace

std::int32_t TZQVexel::RegisterResource(TObject *Obj, const AnsiString &Name, TZQMethod OnRelease,
                                        TZQMethod OnRebuild, TZQMethod OnLost, TZQMethod OnReset) {
  // Obj must not be null: its class name is read to build the message even when DetailedLog is
  // off. Only the ID, never the name, is used to find an entry later.
  DetailLog(Text("ZQVexelリソース(") + Obj->ClassName() + Text(")を登録します ID は ") +
            IntToStr(NextResourceID) + "(" + Name + Text(") です"));
  auto entry = std::make_unique<TZQResourceDesc>();
  entry->ID = NextResourceID;
  entry->Obj = Obj;
  entry->OnRelease = std::move(OnRelease);
  entry->OnRebuild = std::move(OnRebuild);
  entry->OnLost = std::move(OnLost);
  entry->OnReset = std::move(OnReset);
  entry->Name = Name;
  Resources.push_back(std::move(entry));
  return NextResourceID++;
}

void TZQVexel::UnregisterResource(std::int32_t ID) {
  auto found = std::find_if(Resources.begin(), Resources.end(),
                            [ID](const auto &entry) { return entry->ID == ID; });
  if (found == Resources.end()) {
    // An unknown ID, including one already unregistered, is reported as failure code 1, which ends
    // the program under HaltOnError; otherwise the list stays as it was.
    CheckD3DResult(1, Text("リストに入ってないZQVexelリソース(ID:") + IntToStr(ID) +
                          Text(")が、UnregisterResource手続きに渡されました"));
    return;
  }
  // The log line is built before the erase, while the entry it reads still exists.
  const TZQResourceDesc &entry = **found;
  DetailLog(Text("ZQVexelリソース(") + entry.Obj->ClassName() + Text(") : ID ") +
            IntToStr(entry.ID) + "(" + entry.Name + Text(") を登録解除します"));
  Resources.erase(found);
}

void TZQVexel::ReleaseAllResources() {
  DetailLog(Text("全てのZQVexelリソースを解放します"));
  WalkEntries(Resources, &TZQResourceDesc::OnRelease);
}

void TZQVexel::RebuildAllResources() {
  DetailLog(Text("全てのZQVexelリソースを再構築します"));
  WalkEntries(Resources, &TZQResourceDesc::OnRebuild);
}
