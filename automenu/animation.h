// The logo animation: one step per tick of Timer2, over the frame files next to the logo
// (animation base + frame number + ".bmp"; frame 0 is animation base + ".bmp").
//
//   mode 0  once:                 1, 2, ... last, then the timer stops
//   mode 1  loop:                 1, 2, ... last, 0, 1, 2, ...
//   mode 2  forward and back once: 1, 2, ... last, last - 1, ... 1, 0, then the timer stops
//   mode 3  back and forth:       1, 2, ... last, ... 1, 0, 1, 2, ...
//
// A mode outside 0 to 3 runs as mode 0. A step never loops for ever: in mode 3 a turn
// back to frame 1 that finds frame 1 gone ends the step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvane::automenu {

struct AnimationState {
  std::int16_t frame = 0;  // the frame shown last
  bool forward = true;
};

struct AnimationStep {
  enum class What { kShow, kStop, kNothing } what = What::kNothing;
  int frame = 0;  // kShow: the frame to load
};

// One step: moves the state and says what to do. frame_exists tests a frame file.
AnimationStep NextAnimationStep(AnimationState& state, int mode,
                                const std::function<bool(int frame)>& frame_exists);

// The frame file's text for a frame number ("-1" keeps its sign).
std::wstring FrameFile(const std::wstring& animation_base, int frame);

}  // namespace corvane::automenu
