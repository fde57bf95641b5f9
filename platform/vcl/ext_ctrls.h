// TImage: a control that shows a picture, stretched to its size or at its natural size.
#pragma once

#include "platform/vcl/controls.h"
#include "platform/vcl/jpeg.h"

#include <memory>

class TImage : public TControl {
public:
  explicit TImage(TComponent *AOwner);
  ~TImage() override;

  // Stretch: the picture fills the control in both directions, its shape not kept.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  const TJPEGImage *Picture() const { return picture_.get(); }
  void SetPicture(std::unique_ptr<TJPEGImage> picture);

private:
  bool stretch_ = false;
  std::unique_ptr<TJPEGImage> picture_;
};
