// One entry of the device component's registry of device-dependent resources. The registry
// refers to the registered objects without owning them.
#pragma once

#include "platform/vcl/component.h"
#include "platform/win32/cp932.h"

#include <cstdint>
#include <functional>

// A bound method without arguments (an object together with one of its methods), or empty.
using TZQMethod = std::function<void()>;

class TZQResourceDesc : public TObject {
public:
  std::int32_t ID = 0;
  AnsiString Name;
  TObject *Obj = nullptr;
  TZQMethod OnRelease;
  TZQMethod OnRebuild;
  TZQMethod OnLost;
  TZQMethod OnReset;
};
