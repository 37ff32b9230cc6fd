/*
 * Checks RC4 against fixture vectors, both through Rc4Crypt and through an Rc4 object started with
 * Start and driven by Crypt, including use in place. It also pins down that Start ignores key
 * lengths outside 1 to 256 and keeps its earlier state, and that every byte of a 256-byte key
 * counts.
 */
#include "pdf/security/rc4.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace kx::pdf::security {
namespace {

// Two hex digits per byte; the i + 1 < size bound drops a trailing odd digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

struct Rc4Vector {
  std::string key, plain, cipher;
};

std::vector<Rc4Vector> LoadVectors() {
  std::ifstream in(kx::test::Fixture("security/rc4_vectors.txt"));
  // ASSERT cannot be used in a function that returns a value, so a missing fixture is flagged with
  // EXPECT and then shows up as an empty vector.
  EXPECT_TRUE(in.good());
  std::vector<Rc4Vector> vectors;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, plain, cipher;
    fields >> key >> plain >> cipher;
    vectors.push_back({FromHex(key), FromHex(plain), FromHex(cipher)});
  }
  return vectors;
}

TEST(Rc4Test, KnownAnswers) {
  const auto vectors = LoadVectors();
  // A fixed count catches a fixture that lost or gained lines.
  ASSERT_EQ(vectors.size(), 5u);
  for (const auto& v : vectors) {
    EXPECT_EQ(Rc4Crypt(v.key, v.plain), v.cipher);
    // The cipher is its own inverse.
    EXPECT_EQ(Rc4Crypt(v.key, v.cipher), v.plain);
  }
}

TEST(Rc4Test, CryptInPlace) {
  for (const auto& v : LoadVectors()) {
    std::string buffer = v.plain;
    auto* bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
    Rc4 rc4;
    rc4.Start(reinterpret_cast<const std::uint8_t*>(v.key.data()), v.key.size());
    // Input and output share the buffer.
    rc4.Crypt(bytes, bytes, buffer.size());
    EXPECT_EQ(buffer, v.cipher);
  }
}

TEST(Rc4Test, KeyLengthOutsideOneTo256LeavesStateUntouched) {
  const auto vectors = LoadVectors();
  const Rc4Vector& v = vectors.front();
  const std::string too_long(257, 'k');
  for (std::size_t bad_length : {std::size_t{0}, too_long.size()}) {
    Rc4 rc4;
    // The valid key is started first; the second Start with length 0 or 257 must leave that state
    // in place, so the output still equals the first vector's cipher.
    rc4.Start(reinterpret_cast<const std::uint8_t*>(v.key.data()), v.key.size());
    rc4.Start(reinterpret_cast<const std::uint8_t*>(too_long.data()), bad_length);
    std::string out(v.plain.size(), '\0');
    rc4.Crypt(reinterpret_cast<const std::uint8_t*>(v.plain.data()), reinterpret_cast<std::uint8_t*>(out.data()),
              out.size());
    EXPECT_EQ(out, v.cipher) << "key length " << bad_length;
  }
}

TEST(Rc4Test, FullLengthKeyIsUsedWhole) {
  std::string key(256, 'x');
  const std::string plain(1024, 'p');
  const std::string with_x = Rc4Crypt(key, plain);
  // Only the 256th byte changes, so a different output shows the key is not cut short.
  key.back() = 'y';
  EXPECT_NE(Rc4Crypt(key, plain), with_x);
  EXPECT_EQ(Rc4Crypt(key, Rc4Crypt(key, plain)), plain);
}

}  // namespace
}  // namespace kx::pdf::security
