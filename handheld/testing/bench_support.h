// What the upload benchmarks share: the bulk insert that their figures are set against, and
// the start of a helper program (the throw-away cluster's script, rm) with its output dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// The bytes of line index's picture, or none when the line has no picture.
using PictureOf = std::function<std::optional<std::string>(size_t index)>;

// Inserts the queue lines (inspection record lines) into the central database at connection
// from one session: one transaction, the two inserts (the inspection, its picture) prepared
// once, every value bound. False with *error when a step fails; nothing is committed then.
bool BulkInsertLines(const std::string& connection, const std::vector<std::string>& lines,
                     const PictureOf& picture_of, std::string* error);

// Runs the program args[0] (a path) with its arguments, its standard output dropped; its
// exit status, -1 when it could not run or did not exit.
int RunQuiet(std::vector<std::string> args);

}  // namespace corvane::testing
