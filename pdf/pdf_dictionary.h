#pragma once
// A dictionary as this writer lays it out: "<<", one line per entry in the order the
// entries are added, ">>", every line ending in CR LF. Keys are given without their
// slash; values are typed where they have a type and tokens where they are built
// elsewhere (strings that may be encrypted, numbers in the writer's own form).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx::pdf {

class Dictionary {
 public:
  // "/Key /Name".
  Dictionary& Name(std::string_view key, std::string_view name);
  // "/Key 12".
  Dictionary& Integer(std::string_view key, std::int64_t value);
  // "/Key 12 0 R".
  Dictionary& Ref(std::string_view key, std::uint32_t number);
  // "/Key true".
  Dictionary& True(std::string_view key);
  // "/Key token": a string, array or number already in its written form.
  Dictionary& Token(std::string_view key, std::string_view token);
  // "/Key [3 0 R 5 0 R ]" on one line.
  Dictionary& RefArray(std::string_view key, const std::vector<std::uint32_t>& numbers);
  // "/Key [", a line per reference, "]".
  Dictionary& RefColumn(std::string_view key, const std::vector<std::uint32_t>& numbers);
  // "/Key << /F1 4 0 R /F2 6 0 R >>" on one line: resource names (with their slash) and objects.
  Dictionary& RefMap(std::string_view key, const std::vector<std::pair<std::string, std::uint32_t>>& entries);
  // "/Key <<", the inner dictionary's lines, ">>".
  Dictionary& Nested(std::string_view key, const Dictionary& inner);

  // The entries of `more` after these.
  Dictionary& Append(const Dictionary& more);

  bool empty() const { return entries_.empty(); }
  // The whole dictionary, "<<" to ">>" with its line ends.
  std::string Text() const;

 private:
  Dictionary& Line(std::string_view key, std::string_view value);

  std::string entries_;
};

}  // namespace kx::pdf
