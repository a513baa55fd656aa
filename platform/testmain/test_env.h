// Environment every test binary starts with: a private runtime folder (Qt and the named
// mutexes keep their files there) and a private settings file, so tests never touch the
// user's own settings or device root.
#pragma once

namespace corvane::testing {
void PrepareTestEnvironment();
}
