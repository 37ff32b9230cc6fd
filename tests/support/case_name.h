#pragma once
// Readable names for the cases of a parameterised test, so that one case can be run
// alone: --gtest_filter='*/ToAnsiTest.*/Euro'.

#include <gtest/gtest.h>

#include <string>

namespace kx::test {

// For INSTANTIATE_TEST_SUITE_P over case structs with a `name` member; gtest takes
// letters, digits and underscores only, so every other character becomes '_'.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& case_info) const {
    std::string name(case_info.param.name);
    for (char& c : name) {
      const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!alphanumeric) c = '_';
    }
    return name;
  }
};

}  // namespace kx::test
