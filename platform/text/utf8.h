// UTF-8 at the level of code points, for texts that are not the system's 8-bit texts
// (file names, paths). The 8-bit codec (cp1252.h) converts its texts through these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::text {

// Appends the UTF-8 form of cp (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t cp);

// One step of decoding text at `at`: a valid sequence gives its code point and length;
// otherwise valid is false and length covers the bytes of the broken sequence up to the byte
// that broke it (at least 1). Overlong forms, surrogates, values above U+10FFFF and cut-off
// sequences are not valid.
struct Utf8Step {
  char32_t cp = 0;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Step DecodeUtf8(std::string_view text, std::size_t at);

}  // namespace corvane::text
