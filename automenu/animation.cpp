/*
 * Works out one tick of the logo animation. The frame number moves one step in the current
 * direction and is written back to the state. Missing frames are handled by the mode: the
 * animation wraps to frame 0, turns back two frames, turns up to frame 1, or stops. Example in
 * mode 2 with frames 0 to 4, going forward from 4: frame 5 is missing, so the frame becomes 3, the
 * direction turns backward, and 3 is shown.
 */
#include "automenu/animation.h"

#include <limits>

namespace corvane::automenu {

AnimationStep NextAnimationStep(AnimationState& state, int mode,
                                const std::function<bool(int)>& frame_exists) {
  // Any mode outside 0 to 3 runs as once-through.
  if (mode < 0 || mode > 3) mode = 0;
  int frame = state.frame + (state.forward ? 1 : -1);
  // A frame number beyond the 16-bit range cannot be written to the state: stop there.
  if (frame > std::numeric_limits<std::int16_t>::max() || frame < std::numeric_limits<std::int16_t>::min())
    return {AnimationStep::What::kStop, 0};
  bool turned_to_one = false;
  // Each pass either returns or retargets the frame.
  for (;;) {
    // The state is written on every pass, so a step that shows nothing still leaves the frame it
    // tried. In mode 1 with frame 0 missing, the next tick starts from 1.
    state.frame = static_cast<std::int16_t>(frame);
    if (frame_exists(frame)) return {AnimationStep::What::kShow, frame};
    // A miss at 1, 0 or below means running off the start; a miss at 2 or above means running past
    // the last frame.
    if (frame < 2) {
      if (mode == 2) return {AnimationStep::What::kStop, 0};
      // In mode 3 only one turn is allowed per step, so a missing frame 1 ends the step.
      if (mode != 3 || turned_to_one) return {AnimationStep::What::kNothing, 0};
      frame = 1;
      state.forward = true;
      turned_to_one = true;
      continue;
    }
    if (mode == 0) return {AnimationStep::What::kStop, 0};
    if (mode == 1) {
      frame = 0;
      continue;
    }
    // A miss going forward at last + 1 turns to last - 1, because last was shown already.
    frame -= 2;
    state.forward = false;
  }
}

std::wstring FrameFile(const std::wstring& animation_base, int frame) {
  // Example: base "E:\cd\logo" gives "E:\cd\logo.bmp" for frame 0 and "E:\cd\logo3.bmp" for frame
  // 3.
  return animation_base + (frame == 0 ? std::wstring() : std::to_wstring(frame)) + L".bmp";
}

}  // namespace corvane::automenu
