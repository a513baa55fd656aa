#include "handheld/odbc/message_sink.h"

#include <cstdio>

#include "platform/text/cp1252.h"

namespace corvane::handheld {
namespace {

MessageSink& Sink() {
  static MessageSink sink;
  return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink) { Sink() = std::move(sink); }

void ShowMessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) {
  if (Sink()) {
    Sink()(text, caption, flags);
    return;
  }
  // The texts are the system's own 8-bit texts widened: narrowing loses nothing.
  const std::string c = corvane::text::ToUtf8(corvane::text::FromWide(caption));
  const std::string t = corvane::text::ToUtf8(corvane::text::FromWide(text));
  std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
}

}  // namespace corvane::handheld
