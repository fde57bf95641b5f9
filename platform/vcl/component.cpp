/*
 * Keeps the TComponent ownership tree: InsertComponent and RemoveComponent keep a component's
 * owner_ and its owner's list in step and call Notification; a destructor frees owned components,
 * then leaves its owner.
 */
#include "platform/vcl/component.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

AnsiString TObject::ClassName() const {
  const char *mangled = typeid(*this).name();
  int status = 0;
  char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  AnsiString name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

TComponent::TComponent(TComponent *AOwner) {
  if (AOwner)
    AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_)
    owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent *component) {
  // Moving to a new owner removes it from the old list first.
  if (component->owner_)
    component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent *component) {
  auto found = std::find(components_.begin(), components_.end(), component);
  if (found == components_.end())
    return;
  components_.erase(found);
  component->owner_ = nullptr;
  Notification(component, opRemove);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent *last = components_.back();
    // Removed before Free, so its destructor finds no owner to search.
    RemoveComponent(last);
    last->Free();
  }
}
