/*
 * Checks the MD5 digest against the fixture's RFC 1321 vectors and against a fixture of hashes for
 * generated messages. Each message is hashed whole through Md5Hex and Md5Of, and in pieces through
 * Md5's Update and Finalize. Md5Hex is compared with Hex of the raw digest, so both must give the
 * same lower-case spelling. Extra cases cover a million-byte input, Reset after Finalize and bytes
 * that include zeros.
 */
#include "pdf/security/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/test_support.h"

namespace kx::pdf::security {
namespace {

// Lower-case hex, high nibble first, matching the fixtures' [0-9a-f] form.
std::string Hex(const Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

// Deterministic bytes, so the fixture can list one hash per length: byte i is (7i + 3) mod 256,
// e.g. 3 at i = 0 and 6 at i = 37.
std::string PatternBytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((7 * i + 3) % 256);
  return bytes;
}

TEST(Md5Test, Rfc1321TestSuite) {
  std::ifstream in(kx::test::Fixture("security/md5_rfc1321.txt"));
  ASSERT_TRUE(in.good());
  // regex_match must cover the whole line; the greedy group still ends at the last closing quote
  // and parenthesis, so messages may contain quotes.
  const std::regex line_form(R"re(MD5 \("(.*)"\) = ([0-9a-f]{32}))re");
  int vectors = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, line_form)) << line;
    EXPECT_EQ(Md5Hex(match[1].str()), match[2].str()) << line;
    EXPECT_EQ(Hex(Md5Of(match[1].str())), match[2].str()) << line;
    ++vectors;
  }
  // A fixed count catches a fixture that lost or gained lines without failing any match.
  EXPECT_EQ(vectors, 7);
}

// Lengths around the 56- and 64-byte block boundaries, fed whole and in uneven pieces.
TEST(Md5Test, BlockBoundariesWholeAndInPieces) {
  std::ifstream in(kx::test::Fixture("security/md5_lengths.txt"));
  ASSERT_TRUE(in.good());
  int vectors = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    const std::size_t length = std::stoul(line.substr(0, space));
    const std::string expected = line.substr(space + 1);
    const std::string message = PatternBytes(length);
    EXPECT_EQ(Md5Hex(message), expected) << "length " << length;
    // Piece sizes feed one byte at a time, pieces that straddle block boundaries, exactly one
    // 64-byte block and one byte over.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
      Md5 md5;
      for (std::size_t at = 0; at < message.size(); at += piece) {
        // min cuts the last piece short, so no read runs past the message; an empty message makes
        // no Update call.
        md5.Update(message.data() + at, std::min(piece, message.size() - at));
      }
      EXPECT_EQ(Hex(md5.Finalize()), expected) << "length " << length << " piece " << piece;
    }
    ++vectors;
  }
  EXPECT_GT(vectors, 10);
}

TEST(Md5Test, MillionLetters) {
  Md5 md5;
  const std::string thousand(1000, 'a');
  // 1000 updates of 1000 letters hash one million 'a' bytes without building the whole string.
  for (int i = 0; i < 1000; ++i) md5.Update(thousand);
  EXPECT_EQ(Hex(md5.Finalize()), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5Test, ResetStartsAFreshDigest) {
  Md5 md5;
  md5.Update("some earlier text");
  md5.Finalize();
  // Reset after Finalize must clear both the earlier text and the finished state, so the result
  // equals a fresh hash of "abc".
  md5.Reset();
  md5.Update("abc");
  EXPECT_EQ(Hex(md5.Finalize()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Test, BinaryBytesIncludingZeros) {
  // The length constructor keeps the embedded zero bytes.
  const std::string bytes("\x00\xff\x00\x80", 4);
  EXPECT_EQ(Md5Hex(bytes), Hex(Md5Of(bytes)));
  // Differing from the two-byte prefix shows that bytes after a zero are hashed and not dropped as
  // at a C string end.
  EXPECT_NE(Md5Hex(bytes), Md5Hex(std::string("\x00\xff", 2)));
}

}  // namespace
}  // namespace kx::pdf::security
