/*
 * Tests two readers that stop at a byte cap. ReadBoundedFile returns a whole file or throws
 * InputError, whose too_large() and reason() say why. ReadFirstLine returns the first line without
 * its line end and reports through an optional flag whether any line was there. Every case writes
 * its input into a fresh TempDir, or reads /dev/zero or a FIFO, which never report a size up
 * front.
 */
#include "platform/bounded_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/case_name.h"
#include "tests/support/test_support.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

TEST(BoundedInputTest, ReadsUpToTheCapAndNoFurther) {
  kx::test::TempDir dir;
  kx::test::WriteFile(dir / "ten", "0123456789");
  EXPECT_EQ(ReadBoundedFile((dir / "ten").string(), 10), "0123456789");
  // A cap equal to the size passes; one byte less throws, and the reason states the cap in bytes.
  try {
    ReadBoundedFile((dir / "ten").string(), 9);
    FAIL() << "a file larger than the cap was read";
  } catch (const InputError& e) {
    EXPECT_TRUE(e.too_large());
    EXPECT_EQ(e.reason(), "it is larger than 9 bytes");
  }
  try {
    // /dev/zero never ends, so only the cap stops the read; a cap of whole mebibytes is reported
    // in MiB.
    ReadBoundedFile("/dev/zero", 3 * kMiB);
    FAIL() << "an endless input was read";
  } catch (const InputError& e) {
    EXPECT_EQ(e.reason(), "it is larger than 3 MiB");
  }
}

struct UnreadableCase {
  const char* name;  // also the file's name in the scratch folder
  const char* reason;
};

class UnreadableInputTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableInputTest, GivesTheSystemsReason) {
  kx::test::TempDir dir;
  // A link named "loop" pointing at "loop" resolves to itself; "missing" is never created.
  fs::create_symlink("loop", dir / "loop");
  fs::create_directory(dir / "folder");
  const fs::path path = dir / GetParam().name;
  try {
    ReadBoundedFile(path.string(), 100);
    FAIL() << path;
  } catch (const InputError& e) {
    EXPECT_FALSE(e.too_large());
    EXPECT_EQ(e.reason(), GetParam().reason) << path;
  }
  // The same three paths also fail ReadFirstLine, which accepts nullptr for the flag.
  EXPECT_THROW(ReadFirstLine(path.string(), 100, nullptr), InputError);
}

INSTANTIATE_TEST_SUITE_P(BoundedInput, UnreadableInputTest,
                         ::testing::Values(UnreadableCase{"missing", "No such file or directory"},
                                           UnreadableCase{"folder", "Is a directory"},
                                           UnreadableCase{"loop", "Too many levels of symbolic links"}),
                         kx::test::CaseName());

struct FirstLineCase {
  const char* name;
  std::string bytes, line;
  bool got_line;
};

class FirstLineTest : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(FirstLineTest, ReadsTheFirstLineOfAFile) {
  kx::test::TempDir dir;
  const FirstLineCase& c = GetParam();
  kx::test::WriteFile(dir / "line", c.bytes);
  // The flag starts opposite to the expected value, so the test passes only if ReadFirstLine
  // writes it.
  bool got = !c.got_line;
  EXPECT_EQ(ReadFirstLine((dir / "line").string(), 4096, &got), c.line);
  EXPECT_EQ(got, c.got_line);
}

// CR LF is stripped as a whole, a last line without an end still counts, an empty first line sets
// the flag but an empty file does not, and the cap counts the line without its end: 4096 x plus
// "\n" is 4097 bytes and still passes.
INSTANTIATE_TEST_SUITE_P(
    BoundedInput, FirstLineTest,
    ::testing::Values(FirstLineCase{"CrLfEnded", "secret\r\nmore\n", "secret", true},
                      FirstLineCase{"NoLineEnd", "last line without end", "last line without end", true},
                      FirstLineCase{"EmptyFirstLine", "\nsecond", "", true},
                      FirstLineCase{"EmptyFile", "", "", false},
                      FirstLineCase{"LineAtTheCap", std::string(4096, 'x') + "\n", std::string(4096, 'x'), true}),
    kx::test::CaseName());

TEST(BoundedInputTest, FirstLineBeyondTheCapAndFromPipes) {
  kx::test::TempDir dir;
  // 4097 bytes with no line end exceed the 4096 cap and throw.
  kx::test::WriteFile(dir / "line", std::string(4097, 'x'));
  EXPECT_THROW(ReadFirstLine((dir / "line").string(), 4096, nullptr), InputError);
  // /dev/zero never ends a line: the cap ends the reading.
  EXPECT_THROW(ReadFirstLine("/dev/zero", 4096, nullptr), InputError);

  // A FIFO is read as it comes.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The writer blocks in open() until the reader comes.
  std::thread writer([path = (dir / "fifo").string()] {
    std::ofstream out(path, std::ios::binary);
    out << "piped\nrest";
  });
  // Returns "piped" at the first line end; the thread is joined only after the read.
  EXPECT_EQ(ReadFirstLine((dir / "fifo").string(), 4096, nullptr), "piped");
  writer.join();
}

}  // namespace
}  // namespace kx::platform
