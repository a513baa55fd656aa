// Environment every test binary starts with: a private runtime folder (Qt and the named
// mutexes keep their files there) and a private settings file, so tests never touch the
// user's own settings or device root. The folder holding them is removed when the test
// binary ends.
#pragma once

#include <string>

namespace corvane::testing {
void PrepareTestEnvironment();

// The test binary's private temporary folder (runtime folder, settings file and device
// root live below it); tests put their own files here too. Benchmarks get their scratch
// folder here; a program started by either inherits it (CORVANE_TEST_TMP); anything else
// gets /tmp.
const std::string& TestTempDir();
// Sets the folder (and CORVANE_TEST_TMP for the programs a test starts).
void SetTestTempDir(const std::string& dir);
}  // namespace corvane::testing
