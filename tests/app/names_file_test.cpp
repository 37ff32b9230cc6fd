// The names file of a batch: which bytes give which lines, and which are refused with
// the line they are on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/certificate_pdf/names_file.h"
#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using kx::app::NamesFileError;
using kx::app::ReadNamesFile;
using kx::app::SplitNamesFile;

// UTF-16 bytes with their byte-order mark; `extra` is appended as it is (an odd byte).
std::string Utf16(std::u16string_view text, bool big_endian, const std::string& extra = "") {
  // The byte-order mark comes first: FE FF for big-endian, FF FE for little-endian. Then each
  // UTF-16 unit follows as two bytes, so u'a' (0x0061) becomes 00 61 big-endian or 61 00
  // little-endian. Units are written one by one, which lets a test build unpaired surrogates as
  // easily as whole pairs.
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out + extra;
}

using Bytes = std::string;
using Lines = std::vector<std::string>;

// One row holds the file's bytes and either the UTF-8 lines they must split into or a refusal. A
// refusal is given as the line it names and a fragment of its message. An empty error marks a row
// that must be read.
struct NamesCase {
  const char* name;
  Bytes bytes;
  Lines lines;             // when read
  std::size_t error_line;  // when refused: the line named (0: none)
  std::string error;       // when refused: part of the message
};

// Good rows carry no error, and that empty error is what the test uses to tell them apart. Bad
// rows carry no lines.
NamesCase Good(const char* name, Bytes bytes, Lines lines) { return {name, std::move(bytes), std::move(lines), 0, ""}; }
NamesCase Bad(const char* name, Bytes bytes, std::size_t line, std::string error) {
  return {name, std::move(bytes), {}, line, std::move(error)};
}

// Only the first NUL-byte row expects this hint. The two rows without a mark match just the start
// of the message.
const char kHint16[] = "; it may be UTF-16 without a byte-order mark: save it as UTF-8";

const std::vector<NamesCase> kCases = {
    // Line ends.
    Good("Empty", "", {}),
    Good("OneLineNoEnd", "ann", {"ann"}),
    Good("Lf", "ann\nbob\ncid", {"ann", "bob", "cid"}),
    Good("FinalLfMakesNoLine", "ann\nbob\n", {"ann", "bob"}),
    Good("OnlyLf", "\n", {""}),
    Good("Cr", "ann\rbob\rcid\r", {"ann", "bob", "cid"}),
    Good("CrLf", "ann\r\nbob\r\n", {"ann", "bob"}),
    Good("Mixed", "ann\r\nbob\rcid\ndan", {"ann", "bob", "cid", "dan"}),
    Good("CrCrIsAnEmptyLine", "a\r\rb", {"a", "", "b"}),
    Good("LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}),
    Good("CrCrLf", "a\r\r\nb", {"a", "", "b"}),
    Good("EmptyLinesKept", "\n\r\n\r", {"", "", ""}),
    // UTF-8 and its byte-order mark.
    Good("Utf8Bom", "\xEF\xBB\xBF" "alice\r\nbob", {"alice", "bob"}),
    Good("Utf8BomOnly", "\xEF\xBB\xBF", {}),
    Good("Utf8AllLengths", "j\xC3\xBCrgen\n\xE6\x9D\x8E\n\xF0\x90\x90\xA8\xF0\x90\x90\xAF smith",
         {"j\xC3\xBCrgen", "\xE6\x9D\x8E", "\xF0\x90\x90\xA8\xF0\x90\x90\xAF smith"}),
    Good("Utf8Limits", "\xF4\x8F\xBF\xBF\n\xED\x9F\xBF\n\xEE\x80\x80",
         {"\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80"}),
    // UTF-16 with its byte-order mark, a name outside the first plane included.
    Good("Utf16Le", Utf16(u"j\u00FCrgen\r\n\U00010428\U0001042F smith\rlast\n", false),
         {"j\xC3\xBCrgen", "\xF0\x90\x90\xA8\xF0\x90\x90\xAF smith", "last"}),
    Good("Utf16Be", Utf16(u"j\u00FCrgen\r\n\U00010428\U0001042F smith\rlast\n", true),
         {"j\xC3\xBCrgen", "\xF0\x90\x90\xA8\xF0\x90\x90\xAF smith", "last"}),
    Good("Utf16LineEnds", Utf16(u"a\r\rb\n\u674E", false), {"a", "", "b", "\xE6\x9D\x8E"}),
    Good("Utf16BomOnly", Utf16(u"", true), {}),
    // Not UTF-8: the line, the byte within it and the bytes.
    Bad("Latin1", "ann\nJ\xFCrgen\n", 2, "is not valid UTF-8 on line 2 (byte 2 of the line: 0xFC)"),
    Bad("OverlongTwoBytes", "a\nb\nc\xC0\xAF", 3, "on line 3 (byte 2 of the line: 0xC0)"),
    Bad("OverlongThreeBytes", "\xE0\x80\xAF", 1, "on line 1 (byte 1 of the line: 0xE0)"),
    Bad("OverlongFourBytes", "ok\r\xF0\x8F\xBF\xBF", 2, "on line 2 (byte 1 of the line: 0xF0)"),
    Bad("EncodedSurrogate", "a\r\nb\r\n\xED\xA0\x80", 3, "on line 3 (byte 1 of the line: 0xED)"),
    Bad("AboveU10FFFF", "x\xF4\x90\x80\x80", 1, "on line 1 (byte 2 of the line: 0xF4)"),
    Bad("LeadF5", "ann\n\xF5\x80\x80\x80", 2, "on line 2 (byte 1 of the line: 0xF5)"),
    Bad("LoneContinuation", "a\n\n\x80", 3, "on line 3 (byte 1 of the line: 0x80)"),
    Bad("TruncatedAtTheEnd", "abc\xE2\x82", 1, "on line 1 (byte 4 of the line: 0xE2 0x82)"),
    Bad("TruncatedByALineEnd", "a\r\xF0\x90\x90\rb", 2, "on line 2 (byte 1 of the line: 0xF0 0x90 0x90)"),
    Bad("CountedAfterTheBom", "\xEF\xBB\xBF\xFF", 1, "on line 1 (byte 1 of the line: 0xFF)"),
    Bad("Utf16BomInUtf8", "ann\n\xFF\xFE", 2, "on line 2 (byte 1 of the line: 0xFF)"),
    // A NUL byte: most likely UTF-16 without its mark.
    Bad("NulByte", std::string("ann\nb\0b\n", 8), 2,
        std::string("holds a NUL byte on line 2 (byte 2 of the line)") + kHint16),
    Bad("Utf16LeWithoutBom", std::string("a\0n\0n\0\n\0", 8), 1, "holds a NUL byte on line 1 (byte 2 of the line)"),
    Bad("Utf16BeWithoutBom", std::string("\0a\0n\0n\0\n", 8), 1, "holds a NUL byte on line 1 (byte 1 of the line)"),
    // UTF-16 that is not whole.
    Bad("Utf16UnpairedHigh", Utf16(u"ok\nx\xD83Dy", false), 2,
        "is UTF-16 with an unpaired surrogate (0xD83D) on line 2"),
    Bad("Utf16UnpairedLow", Utf16(u"\xDC00", true), 1, "is UTF-16 with an unpaired surrogate (0xDC00) on line 1"),
    Bad("Utf16PairSplitByLineEnd", Utf16(u"a\n\xD801\r\xDC28", false), 2, "unpaired surrogate (0xD801) on line 2"),
    Bad("Utf16OddByteInALine", Utf16(u"a\nb", false, "c"), 2, "is UTF-16 but ends in half a character"),
    Bad("Utf16OddByteAfterTheLastEnd", Utf16(u"a\r\n", true, "c"), 2, "(an odd number of bytes) on line 2"),
    Bad("Utf16OddByteAlone", Utf16(u"", true, "c"), 1, "(an odd number of bytes) on line 1"),
    Bad("Utf16Nul", Utf16(std::u16string_view(u"a\0b", 3), false), 1, "holds a NUL character on line 1"),
    // The size cap, for bytes given directly.
    Bad("TooLarge", std::string(kx::app::kMaxNamesFileBytes + 1, 'a'), 0, "is too large: it is larger than 16 MiB"),
};

class NamesFileTest : public ::testing::TestWithParam<NamesCase> {};

// Rows with no error must split exactly into the expected lines. Bad rows must throw
// NamesFileError, with a message that starts with the quoted file name and a line() equal to the
// row's. A normal return is a failure that reports how many lines were read.
TEST_P(NamesFileTest, ReadsOrRefusesNamingTheLine) {
  const NamesCase& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(SplitNamesFile(c.bytes, "names.txt"), c.lines);
    return;
  }
  try {
    const Lines lines = SplitNamesFile(c.bytes, "names.txt");
    ADD_FAILURE() << "read as " << lines.size() << " lines";
  } catch (const NamesFileError& e) {
    EXPECT_THAT(e.what(), StartsWith("the names file 'names.txt' "));
    EXPECT_THAT(e.what(), HasSubstr(c.error));
    EXPECT_EQ(e.line(), c.error_line) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NamesFileTest, ::testing::ValuesIn(kCases), kx::test::CaseName());

// The file name is escaped before being quoted, so ESC shows as the two characters \e and no raw
// ESC byte is left. The name is also cut: at least 190 of its 300 n's remain, followed by an
// ellipsis (bytes E2 80 A6) just before the closing quote.
TEST(NamesFile, NamesTheFileEscapedAndCut) {
  const std::string path = "lists/\x1B[2J" + std::string(300, 'n') + ".txt";
  try {
    SplitNamesFile("a\n\xFF", path);
    ADD_FAILURE() << "read";
  } catch (const NamesFileError& e) {
    const std::string message = e.what();
    EXPECT_THAT(message, StartsWith("the names file 'lists/\\e[2J" + std::string(190, 'n')));
    EXPECT_THAT(message, HasSubstr("\xE2\x80\xA6' is not valid UTF-8 on line 2"));
    EXPECT_EQ(message.find('\x1B'), std::string::npos);
  }
}

TEST(NamesFile, ReadsTheFileAndKeepsTheReadingMessages) {
  kx::test::TempDir dir;
  kx::test::WriteFile(dir / "names.txt", Utf16(u"\U00010428 one\r\ntwo\r\n", true));
  EXPECT_EQ(ReadNamesFile((dir / "names.txt").string()), (Lines{"\xF0\x90\x90\xA8 one", "two"}));

  const std::string absent = (dir / "absent.txt").string();
  try {
    ReadNamesFile(absent);
    ADD_FAILURE() << "read a file that is not there";
  } catch (const NamesFileError& e) {
    EXPECT_EQ(std::string(e.what()), "the names file '" + absent + "' cannot be read: No such file or directory");
    EXPECT_EQ(e.line(), 0u);
  }
}

}  // namespace
