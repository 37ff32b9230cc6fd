// Memos whose text would give a line too long to draw are refused with a message
// that names the memo and the size, before any memory is taken where that can be
// told from the text alone.

#include "report/memo_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_error.h"
#include "tests/support/case_name.h"

namespace kx::report {
namespace {

using ::testing::HasSubstr;

struct LineCase {
  const char* name;
  std::u16string text;
  bool word_wrap;
  bool word_break;
  std::size_t refused_line;  // 0 when accepted
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

const std::size_t kMax = kMaxMemoLineUnits;

std::vector<LineCase> Cases() {
  const std::u16string word(kMax + 1, u'w');
  std::u16string words;
  for (std::size_t i = 0; i < kMax / 8 + 1; ++i) words += u"wordy w ";
  return {
      {"OneLongWord", word, true, false, kMax + 1},
      {"OneLongWordAfterShortOnes", u"a bb\r\nccc " + word + u" d", true, false, kMax + 1},
      {"LongestWordThatFits", std::u16string(kMax, u'w'), true, false, 0},
      {"LongWordOnLinesOfItsOwn", std::u16string(kMax, u'w') + u"\r\n" + std::u16string(kMax, u'w'), true, false, 0},
      {"LongParagraphWrapped", words, true, false, 0},
      {"LongParagraphUnwrapped", words, false, false, words.size()},
      {"LongWordBrokenByTheLayout", word, true, true, 0},
  };
}

class MemoLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(MemoLineTest, RefusedBeforeLayoutExactlyWhenALineWouldBeTooLong) {
  const LineCase& c = GetParam();
  MemoView memo;
  memo.name = "Memo\n1";
  memo.text = c.text;
  memo.word_wrap = c.word_wrap;
  memo.word_break = c.word_break;
  if (c.refused_line == 0) {
    EXPECT_NO_THROW(CheckMemoBeforeLayout(memo));
    return;
  }
  try {
    CheckMemoBeforeLayout(memo);
    ADD_FAILURE() << "not refused";
  } catch (const ReportError& e) {
    EXPECT_THAT(std::string(e.what()),
                HasSubstr("Memo \"Memo\\n1\" is too large to lay out (" + MemoTextSize(c.text) +
                          " of text): a line of it would have " + std::to_string(c.refused_line) +
                          " characters, more than the 1048576 a line can hold"));
  }
}

INSTANTIATE_TEST_SUITE_P(MemoLayout, MemoLineTest, ::testing::ValuesIn(Cases()),
                         kx::test::CaseName());

// What the text alone cannot tell (word break on, lines cut by width) is checked on
// the lines laid out.
TEST(MemoLayoutTest, LaidOutLinesAreCheckedToo) {
  MemoView memo;
  memo.name = "Memo1";
  memo.text = u"x";
  EXPECT_NO_THROW(CheckMemoLines(memo, {u"short", std::u16string(kMax, u'z')}));
  EXPECT_THROW(CheckMemoLines(memo, {u"short", std::u16string(kMax + 1, u'\u200B')}), ReportError);
}

TEST(MemoLayoutTest, SizesAreTheTextsInUtf8) {
  EXPECT_EQ(MemoTextSize(u""), "0 bytes");
  EXPECT_EQ(MemoTextSize(u"a"), "1 byte");
  EXPECT_EQ(MemoTextSize(u"\u00e9\u4e2d"), "5 bytes");            // 2 + 3
  EXPECT_EQ(MemoTextSize(u"\U0001F600"), "4 bytes");               // a surrogate pair
  EXPECT_EQ(MemoTextSize(std::u16string(1499, u'a')), "1 kB");
  EXPECT_EQ(MemoTextSize(std::u16string(50000000, u'a')), "50 MB");
}

}  // namespace
}  // namespace kx::report
