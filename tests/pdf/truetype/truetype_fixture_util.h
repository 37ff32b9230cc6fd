#pragma once
// Loading the font fixtures, patching their bytes, and recording warnings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/truetype/truetype_error.h"
#include "pdf/truetype/truetype_font.h"
#include "tests/support/test_support.h"

namespace kx::pdf::truetype::test {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::string text = kx::test::ReadFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> LoadFixture(const std::string& name) {
  return ReadBytes(kx::test::Fixture("truetype/" + name));
}

inline uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}
inline uint16_t GetU16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
inline void SetU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void SetU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b.at(at) = static_cast<uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<uint8_t>(v);
}

// Position of the directory record of `tag` in the font whose offset table
// is at `selector`; fails the test when there is none.
inline size_t FindRecord(const std::vector<uint8_t>& font, const std::string& tag, size_t selector = 0) {
  uint16_t count = GetU16(font, selector + 4);
  for (size_t i = 0; i < count; ++i) {
    size_t record = selector + 12 + 16 * i;
    if (std::string(font.begin() + static_cast<std::ptrdiff_t>(record),
                    font.begin() + static_cast<std::ptrdiff_t>(record + 4)) == tag) {
      return record;
    }
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
inline uint32_t TableOffset(const std::vector<uint8_t>& font, const std::string& tag, size_t selector = 0) {
  return GetU32(font, FindRecord(font, tag, selector) + 8);
}
inline uint32_t TableLength(const std::vector<uint8_t>& font, const std::string& tag, size_t selector = 0) {
  return GetU32(font, FindRecord(font, tag, selector) + 12);
}
inline std::vector<uint8_t> TableBytes(const std::vector<uint8_t>& font, const std::string& tag) {
  uint32_t offset = TableOffset(font, tag);
  return std::vector<uint8_t>(font.begin() + offset, font.begin() + offset + TableLength(font, tag));
}

// The message of the TrueTypeError the action raises, or `none` when it raises nothing.
inline std::string ErrorOf(const std::function<void()>& action, const std::string& none = "(no error)") {
  try {
    action();
  } catch (const TrueTypeError& error) {
    return error.what();
  }
  return none;
}

// Records warnings; the callbacks it hands out stay valid after it is gone.
class WarningRecorder {
 public:
  using Warnings = std::vector<std::pair<std::string, std::string>>;
  WarningCallback Callback() const {
    return [warnings = warnings_](const std::string& caption, const std::string& message) {
      warnings->emplace_back(caption, message);
    };
  }
  Warnings& warnings() { return *warnings_; }

 private:
  std::shared_ptr<Warnings> warnings_ = std::make_shared<Warnings>();
};

}  // namespace kx::pdf::truetype::test
