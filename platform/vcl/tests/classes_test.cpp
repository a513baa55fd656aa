/*
 * Tests the string list: how SetText splits text into lines and Text joins them, and how edits,
 * lookups and refused indexes affect the OnChange count. Lines copies a list into a vector so that
 * whole contents compare in one expectation.
 */
#include "platform/vcl/classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::vcl {
namespace {

std::vector<std::string> Lines(const TStrings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.Count(); ++i) out.push_back(s[i]);
  return out;
}

TEST(StringList, TextSplitsAtEveryLineEndAndJoinsWithCrLf) {
  // CR, LF and CRLF each end a line, and a final line end adds no empty line, so CRLF alone gives
  // one empty line. NUL bytes survive because that string is built with its length.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"\r\n", {""}},
      {std::string("x\0y\r\n\x01", 6), {std::string("x\0y", 3), "\x01"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  TStringList list;
  list.SetText("a\nb");
  // Every line, the last included, ends with CR LF.
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

TEST(StringList, EditsIndexesAndChangeNotices) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  EXPECT_EQ(list.Add("Apple"), 0);
  EXPECT_EQ(list.Add("apricot"), 1);
  list.Insert(0, "Zebra");
  list.Put(2, "Apricot tree");
  list.Delete(0);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apple", "Apricot tree"}));
  EXPECT_EQ(list.IndexOf("APPLE"), 0);
  EXPECT_EQ(list.IndexOf("\xc9t\xe9"), -1);
  list.Add("\xc9T\xc9");
  EXPECT_EQ(list.IndexOf("\xe9t\xe9"), 2) << "Windows-1252 letters compare without case";
  // Two Adds, the Insert, the Put, the Delete and the third Add make six notices.
  EXPECT_EQ(changes, 6);
  for (int bad : {-1, 3}) {
    EXPECT_THROW(list.Get(bad), std::out_of_range);
    EXPECT_THROW(list.Delete(bad), std::out_of_range);
  }
  EXPECT_THROW(list.Insert(4, "x"), std::out_of_range);
  EXPECT_EQ(changes, 6) << "a refused edit changes nothing";
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(Lines(copy), Lines(list));
  list.Clear();
  list.Clear();
  // Only the first Clear notifies; clearing an empty list leaves the count at seven.
  EXPECT_EQ(changes, 7);
}

}  // namespace
}  // namespace corvane::vcl
