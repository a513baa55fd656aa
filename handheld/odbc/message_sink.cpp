#include "handheld/odbc/message_sink.h"

#include <cstdio>

#include "handheld/odbc/text_codec.h"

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
  std::fprintf(stderr, "[%s] %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

}  // namespace corvane::handheld
