// A dot-matrix LED text of a fixed number of characters (16 by default). Each character
// cell is CharWidth x CharHeight dots; lit dots are ColorOn, unlit ColorOff, the gaps the
// control's Color. The text is cut to the cells or padded with spaces; control characters
// show as spaces.
#pragma once

#include <string>

#include "platform/vcl/controls.h"

namespace corvane::vcl::packs {

class TVrMatrix : public TGraphicControl {
 public:
  explicit TVrMatrix(TComponent* owner);
  int Cells() const { return cells_; }
  void SetCells(int cells);
  void SetDots(int width, int height);
  int CharWidth() const { return char_width_; }
  int CharHeight() const { return char_height_; }
  void SetColors(TColor off, TColor on);
  TColor ColorOn() const { return on_; }
  TColor ColorOff() const { return off_; }
  // What the cells show: always Cells() characters.
  std::string Shown() const;
  void SetText(const std::string& text) override;

 protected:
  void Paint() override;

 private:
  int cells_ = 16;
  int char_width_ = 9, char_height_ = 13;
  TColor on_ = clLime, off_ = clBlack;
};

}  // namespace corvane::vcl::packs
