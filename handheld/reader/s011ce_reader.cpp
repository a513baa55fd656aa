/*
 * Puts the TGemplusS011CE driver behind the ReaderDriver interface. Each method calls the driver
 * and then copies the driver's error code and wide error message into Error and ErrorMsg,
 * narrowing the message to 8-bit text. The factory sets the driver's message box hook before it
 * makes the reader, so driver boxes come up topmost and in the foreground.
 */
#include "handheld/reader/s011ce_reader.h"

#include "handheld/driver/driver_ui.h"
#include "platform/text/cp1252.h"
#include "platform/win32/ui/user.h"

namespace corvane::handheld {

// Runs after each forwarding call below, so Error and ErrorMsg always describe the most recent
// driver operation; they replace whatever an earlier call left there.
void S011CEReader::Take() {
  Error = driver_.Error();
  ErrorMsg = text::FromWide(driver_.ErrorMsg());
}

void S011CEReader::SetActive(bool active) {
  driver_.SetActive(active);
  Take();
}

std::string S011CEReader::GetVersion() {
  std::wstring version = driver_.GetVersion();
  Take();
  // Take has already run by this point, so the error state belongs to the version query and not to
  // the narrowing.
  return text::FromWide(version);
}

bool S011CEReader::CheckTagPresent() {
  bool present = driver_.CheckTagPresent();
  Take();
  return present;
}

void S011CEReader::ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) {
  driver_.ReadTagIDs(first_id, second_id);
  Take();
}

std::int32_t S011CEReader::ReadAccessRights() {
  std::int32_t rights = driver_.ReadAccessRights();
  Take();
  return rights;
}

void S011CEReader::ClearAccessRights() {
  driver_.ClearAccessRights();
  Take();
}

void S011CEReader::ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) {
  driver_.ReadTagStruct(buffer, length, linear_page);
  Take();
}

void S011CEReader::WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) {
  driver_.WriteTagStruct(buffer, length, linear_page);
  Take();
}

void S011CEReader::SetLED(int value) {
  driver_.SetLED(value);
  Take();
}

std::unique_ptr<ReaderDriver> MakeS011CEReader() {
  // The hook keeps the flags the driver asked for and adds topmost and set-foreground to them.
  // Each call to this factory sets the hook again.
  corvane::driver::SetDriverMessageBoxHook([](const wchar_t* text, const wchar_t* caption, unsigned flags) {
    return MessageBox(nullptr, text, caption, flags | MB_TOPMOST | MB_SETFOREGROUND);
  });
  return std::make_unique<S011CEReader>();
}

}  // namespace corvane::handheld
