// The program's reader object: the handheld driver TGemplusS011CE on "COM8:" behind the
// shell's reader interface, with the driver's message boxes shown as the program's own
// (topmost, brought to the foreground).
#pragma once

#include <memory>

#include "handheld/driver/gemplus_s011ce.h"
#include "handheld/shell/program_objects.h"

namespace corvane::handheld {

class S011CEReader : public ReaderDriver {
 public:
  void SetActive(bool active) override;
  bool GetActive() const override { return driver_.Active(); }
  std::string GetVersion() override;
  bool CheckTagPresent() override;
  void ReadTagIDs(std::int32_t& first_id, std::int32_t& second_id) override;
  std::int32_t ReadAccessRights() override;
  void ClearAccessRights() override;
  void ReadTagStruct(std::uint8_t* buffer, int length, int linear_page) override;
  void WriteTagStruct(const std::uint8_t* buffer, int length, int linear_page) override;
  void SetLED(int value) override;

  corvane::driver::TGemplusS011CE& driver() { return driver_; }

 private:
  void Take();
  corvane::driver::TGemplusS011CE driver_;
};

// Makes the reader object and connects the driver's message boxes to MessageBox.
std::unique_ptr<ReaderDriver> MakeS011CEReader();

}  // namespace corvane::handheld
