/*
 * Checks NewGuidText: its braced, uppercase, version-4 registry form, uniqueness across 10000
 * calls, and that every random hexadecimal position actually varies over 200 samples.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace kx::platform {
namespace {

TEST(GuidTest, RegistryFormOfARandomVersion4Guid) {
  // The version digit is fixed at 4, and the variant digit is one of 8, 9, A or B, as for random
  // version-4 GUIDs.
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  for (int i = 0; i < 100; ++i) {
    const std::string text = NewGuidText();
    EXPECT_EQ(text.size(), 38u);
    EXPECT_TRUE(std::regex_match(text, form)) << text;
  }
}

TEST(GuidTest, EveryCallGivesANewValue) {
  std::set<std::string> seen;
  for (int i = 0; i < 10000; ++i) seen.insert(NewGuidText());
  EXPECT_EQ(seen.size(), 10000u);
}

// All 122 random bits vary: every free hexadecimal position shows more than one digit.
TEST(GuidTest, RandomPositionsVary) {
  std::set<char> digits_at[38];
  for (int i = 0; i < 200; ++i) {
    const std::string text = NewGuidText();
    for (std::size_t k = 0; k < text.size(); ++k) digits_at[k].insert(text[k]);
  }
  for (std::size_t k = 0; k < 38; ++k) {
    // Of the 38 characters, the braces at 0 and 37, the hyphens at 9, 14, 19 and 24, and the
    // version digit at 15 never change. Position 20, the variant digit, has four choices and so
    // counts as varying.
    const bool fixed = k == 0 || k == 9 || k == 14 || k == 15 || k == 19 || k == 24 || k == 37;
    if (fixed) {
      EXPECT_EQ(digits_at[k].size(), 1u) << "position " << k;
    } else {
      EXPECT_GT(digits_at[k].size(), 1u) << "position " << k;
    }
  }
}

}  // namespace
}  // namespace kx::platform
