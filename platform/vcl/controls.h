// Controls: TControl (a rectangle inside a parent) and TWinControl (one with a native window).
// Each is backed by a Qt widget; a TWinControl's Handle is the X11 id of its native window.
#pragma once

#include "platform/vcl/component.h"
#include "platform/win32/windows_types.h"

#include <memory>

class QWidget;
class QWindow;

using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);

// The shift state of a key or mouse event, as a set of these bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;

// Windows virtual-key codes that OnKeyDown reports.
constexpr WORD VK_BACK = 8;
constexpr WORD VK_TAB = 9;
constexpr WORD VK_RETURN = 13;
constexpr WORD VK_SHIFT = 16;
constexpr WORD VK_CONTROL = 17;
constexpr WORD VK_MENU = 18;
constexpr WORD VK_ESCAPE = 27;
constexpr WORD VK_SPACE = 32;
constexpr WORD VK_PRIOR = 33;
constexpr WORD VK_NEXT = 34;
constexpr WORD VK_END = 35;
constexpr WORD VK_HOME = 36;
constexpr WORD VK_LEFT = 37;
constexpr WORD VK_UP = 38;
constexpr WORD VK_RIGHT = 39;
constexpr WORD VK_DOWN = 40;
constexpr WORD VK_INSERT = 45;
constexpr WORD VK_DELETE = 46;
constexpr WORD VK_F1 = 112;

using TKeyPressEvent = std::function<void(TObject *Sender, char &Key)>;
using TKeyEvent = std::function<void(TObject *Sender, WORD &Key, TShiftState Shift)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

// The mouse pointer shown over a control.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crHandPoint = -21;

// Window styles of TCreateParams.
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;

struct TCreateParams {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  // A foreign (or own) window that becomes the native window's parent when Style has WS_CHILD.
  HWND WndParent = 0;
};

class TWinControl;

class TControl : public TComponent {
public:
  explicit TControl(TComponent *AOwner);
  ~TControl() override;

  TWinControl *Parent() const { return parent_; }
  // The control is shown inside its parent's window.
  void SetParent(TWinControl *parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  virtual void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // A disabled control is drawn greyed and takes no input.
  bool Enabled() const;
  void SetEnabled(bool enabled);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The Qt widget behind the control (for the layer's own use).
  QWidget *Widget() const;

  TNotifyEvent OnResize;
  // A click (press and release of the left button over the control) and mouse movement over it;
  // a control with a handler keeps the event from its parent.
  TNotifyEvent OnClick;
  TMouseMoveEvent OnMouseMove;

protected:
  // Adopts the widget the control is drawn by; the control owns it.
  void SetWidget(QWidget *widget);
  // Shows or hides the widget once Visible has changed.
  virtual void VisibleChanging(bool visible);
  // Keeps the foreign window that the native window was made a child of.
  void AdoptForeignParent(std::unique_ptr<QWindow> parent);

  bool visible_ = true;

private:
  struct WidgetHolder;
  class MouseFilter;
  std::unique_ptr<WidgetHolder> widget_;
  TWinControl *parent_ = nullptr;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  bool enabled_ = true;
};

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent *AOwner);
  ~TWinControl() override;

  // The X11 id of the control's native window, created on first use (CreateParams is asked
  // then, so a derived class's parameters apply).
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  void HandleNeeded() { Handle(); }

  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

protected:
  virtual void CreateParams(TCreateParams &Params);
  virtual void CreateHandle(const TCreateParams &Params);

private:
  HWND handle_ = 0;
};
