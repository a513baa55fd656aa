/*
 * Keeps reject counters and descriptions in an INI file that every call opens anew through
 * OpenCounterFile, which also sets RejectsFile. IncrementReject reads a count, adds one without
 * overflowing, writes it back and then recomputes the top five. The recompute reads all 99 counts
 * into FRejectTable, orders them with an exchange sort and fetches descriptions for the first
 * five. A file that cannot be opened turns into ERejectsFileError.
 */
#include "components/rejects/rejects_system.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "platform/vcl/inifile.h"

namespace corvane::components {
namespace {

const char kCounts[] = "Reject Counts";
const char kDescriptions[] = "Reject Descriptions";
const char kUnknown[] = "Unknown";

// RejectsFile is set before the open, so it names the path even when the open fails. Any
// std::exception from the TIniFile constructor is replaced by the message error.
std::unique_ptr<vcl::TIniFile> OpenCounterFile(TRejectsSystem& r) {
  r.RejectsFile = r.RejectsFolder + "RejectsSystem.ini";
  try {
    return std::make_unique<vcl::TIniFile>(r.RejectsFile);
  } catch (const std::exception&) {
    throw ERejectsFileError("Exception Error!!!\n\nThe file:\n\n" + r.RejectsFile + "\n\ndoes not exist...");
  }
}

}  // namespace

// Examples: 7 gives "Reject07", 150 gives "Reject150" and -3 gives "Reject-3". The buffer of 32
// fits any int.
std::string RejectKey(int n) {
  char key[32];
  std::snprintf(key, sizeof key, "Reject%02d", n);
  return key;
}

TRejectsSystem::TRejectsSystem(vcl::TComponent* owner) : vcl::TComponent(owner) {}
TRejectsSystem::~TRejectsSystem() = default;

void TRejectsSystem::IncrementReject(int n) {
  {
    auto ini = OpenCounterFile(*this);
    std::int32_t count = ini->ReadInteger(kCounts, RejectKey(n), 0);
    // A full counter stays full rather than turning negative.
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    LastRejectCount = count;
    ini->WriteInteger(kCounts, RejectKey(n), count);
  }
  ComputeTop5Rejects();
}

std::int32_t TRejectsSystem::GetRejectCount(int n) {
  auto ini = OpenCounterFile(*this);
  LastRejectCount = ini->ReadInteger(kCounts, RejectKey(n), 0);
  return LastRejectCount;
}

std::string TRejectsSystem::GetRejectDescription(int n) {
  auto ini = OpenCounterFile(*this);
  LastRejectDescription = ini->ReadString(kDescriptions, RejectKey(n), kUnknown);
  return LastRejectDescription;
}

void TRejectsSystem::ClearAllRejectTotals() {
  auto ini = OpenCounterFile(*this);
  // Only positive counts are rewritten, so zero, negative and missing keys stay as they are, and a
  // missing file is not created.
  for (int n = 1; n <= 99; ++n) {
    if (ini->ReadInteger(kCounts, RejectKey(n), 0) > 0) ini->WriteInteger(kCounts, RejectKey(n), 0);
  }
}

void TRejectsSystem::ComputeTop5Rejects() {
  auto ini = OpenCounterFile(*this);
  // Index 0 is reset here as well, so it stays 0 and empty.
  for (int i = 0; i < 6; ++i) {
    TopRejectCounts[i] = 0;
    TopRejectDescriptions[i].clear();
  }
  for (int n = 1; n <= 99; ++n) {
    FRejectTable[n].number = n;
    FRejectTable[n].count = ini->ReadInteger(kCounts, RejectKey(n), 0);
  }
  // Highest count first; equal counts end up in the order this exchange rule gives.
  for (int i = 1; i <= 99; ++i) {
    for (int j = 1; j <= 99; ++j) {
      if (FRejectTable[j].count < FRejectTable[i].count) {
        std::swap(FRejectTable[i].number, FRejectTable[j].number);
        std::swap(FRejectTable[i].count, FRejectTable[j].count);
      }
    }
  }
  for (int i = 1; i <= 5; ++i) {
    TopRejectCounts[i] = FRejectTable[i].count;
    // A number without a description gets "Unknown".
    TopRejectDescriptions[i] = ini->ReadString(kDescriptions, RejectKey(FRejectTable[i].number), kUnknown);
  }
}

void RegisterRejectsSystem() { vcl::RegisterComponents("Tessaly", {"TRejectsSystem"}); }

}  // namespace corvane::components
