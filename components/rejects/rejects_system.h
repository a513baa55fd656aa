// Counters of rejects numbered 1 to 99, each with a description, kept in the INI file
// "RejectsSystem.ini" in RejectsFolder, and the five rejects with the highest counts.
// Every operation opens the file anew, so several programs may share it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/vcl/component.h"

namespace corvane::components {

// The counter file could not be opened. Writing failures arrive as
// vcl::EIniFileException ("Unable to write to ...").
class ERejectsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRejectsSystem : public vcl::TComponent {
 public:
  explicit TRejectsSystem(vcl::TComponent* owner = nullptr);
  ~TRejectsSystem() override;

  // Put in front of "RejectsSystem.ini" as it is, so it ends with "/" (empty: the
  // current folder).
  std::string RejectsFolder;
  // RejectsFolder + "RejectsSystem.ini", set by every operation.
  std::string RejectsFile;
  std::int32_t LastRejectCount = 0;
  std::string LastRejectDescription;
  // Index 1 to 5 after ComputeTop5Rejects, highest count first; index 0 stays 0 / empty.
  std::int32_t TopRejectCounts[6] = {};
  std::string TopRejectDescriptions[6];

  // Adds 1 to the count of reject n (numbers outside 1..99 are counted under their own
  // key too) and recomputes the top five.
  void IncrementReject(int n);
  std::int32_t GetRejectCount(int n);
  std::string GetRejectDescription(int n);
  // Sets every positive count of rejects 1 to 99 to 0.
  void ClearAllRejectTotals();
  void ComputeTop5Rejects();

 private:
  struct RejectEntry {
    std::int32_t number = 0;
    std::int32_t count = 0;
    std::int32_t spare = 0;
  };
  RejectEntry FRejectTable[100];
};

// "Reject%02d" of n.
std::string RejectKey(int n);

// Puts TRejectsSystem on the palette page "Tessaly".
void RegisterRejectsSystem();

}  // namespace corvane::components
