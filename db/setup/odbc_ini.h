// One section of an odbc.ini text ("[name]" up to the next "[...]" line), found without
// regard to case as the driver manager finds a data source, and replaced while every
// other byte of the file stays as it was.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace corvane::db {

// The keys of section name (keys in lower case, values trimmed), or nothing when the
// text holds no such section. error is set when it holds the section more than once.
std::optional<std::map<std::string, std::string>> SectionKeys(const std::string& text,
                                                              const std::string& name, std::string* error);

// text with section name replaced by section_text (a whole "[name]\n...\n" block), or
// section_text added at the end when there is none. false (error) when the section is
// there more than once.
bool ReplaceSection(const std::string& text, const std::string& name, const std::string& section_text,
                    std::string* out, std::string* error);

}  // namespace corvane::db
