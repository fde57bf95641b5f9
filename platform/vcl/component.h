// The VCL's object roots: TObject, and TComponent, which frees the components it owns.
#pragma once

#include "platform/vcl/sysutils.h"

#include <functional>
#include <vector>

class TObject {
public:
  virtual ~TObject() = default;
  // Runs the object's last handlers (a form's OnDestroy), then deletes it. Objects made with new
  // are freed this way, never with a bare delete, so that the handlers see the whole object.
  void Free();
  virtual void BeforeDestruction() {}
  // The name of the object's class, as the program declares it.
  AnsiString ClassName() const;
};

// A bound method taking the sender.
using TNotifyEvent = std::function<void(TObject *Sender)>;

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
  // An owner frees its components, the last one first, before it goes itself.
  explicit TComponent(TComponent *AOwner);
  ~TComponent() override;
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent *Components(int index) const { return components_.at(index); }
  void InsertComponent(TComponent *component);
  void RemoveComponent(TComponent *component);
  // Frees every owned component, the last one first.
  void DestroyComponents();

  // Called on each component of a form once the form's own constructor has made them all, in
  // the order they were made, before the form's OnCreate.
  virtual void Loaded() {}

  AnsiString Name;

protected:
  // Told when a component joins or leaves this owner.
  virtual void Notification(TComponent *, TOperation) {}

private:
  TComponent *owner_ = nullptr;
  std::vector<TComponent *> components_;
};
