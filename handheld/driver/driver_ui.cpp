/*
 * Keeps the hook in a function-local static that is built on first use. Setting it swaps in the
 * new hook and returns the old one. With no hook, a box prints its caption and text as UTF-8 and
 * answers OK.
 */
#include "handheld/driver/driver_ui.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/text/cp1252.h"

namespace corvane::driver {

namespace {

DriverMessageBoxHook& Hook() {
  static DriverMessageBoxHook hook;
  return hook;
}

std::string Utf8(const wchar_t* text) {
  return text ? corvane::text::ToUtf8(corvane::text::FromWide(text)) : "";
}

}  // namespace

DriverMessageBoxHook SetDriverMessageBoxHook(DriverMessageBoxHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

int DriverMessageBox(const wchar_t* text, const wchar_t* caption, unsigned flags) {
  if (const DriverMessageBoxHook& hook = Hook()) return hook(text, caption, flags);
  std::fprintf(stderr, "%s: %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
  return kMessageBoxAnswerOk;
}

}  // namespace corvane::driver
