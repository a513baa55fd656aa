// The class library's exceptions and small value types: points, rectangles and sets of
// enumeration values, as the desktop program and the component units use them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace corvane::vcl {

// An error meant for the user: the application shows its message in the standard error
// box when it escapes an event handler.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  std::string Message() const { return what(); }
};
// A call that the object's state does not allow (a visible form made modal, a control
// without a parent window asked to draw, ...).
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};
// A component that cannot be made as declared (a duplicate name, an unknown parent).
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const TSize&) const = default;
};

// Right and bottom lie outside the rectangle, as on Win32.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// The rectangle at left, top of the given size (how the form tables give places).
inline TRect Bounds(int left, int top, int width, int height) {
  return TRect{left, top, left + width, top + height};
}

// A set of values of an enumeration with at most 32 members.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  constexpr bool Contains(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TSet& operator<<(E v) {
    bits_ |= Bit(v);
    return *this;
  }
  constexpr TSet& operator>>(E v) {
    bits_ &= ~Bit(v);
    return *this;
  }
  constexpr bool operator==(const TSet&) const = default;
  constexpr std::uint32_t Bits() const { return bits_; }

 private:
  static constexpr std::uint32_t Bit(E v) { return std::uint32_t{1} << static_cast<unsigned>(v); }
  std::uint32_t bits_ = 0;
};

}  // namespace corvane::vcl
