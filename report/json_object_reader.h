#pragma once
// Strict reading of one JSON object of a report file: every property read is
// ticked off, so anything left over is reported as unknown (that is how typos
// surface), and every failure names the file and the JSON pointer of the value.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/message_text.h"

namespace kx::report {

// Raises ReportFileError "<source>: <pointer>: <problem>".
[[noreturn]] void FailAt(const std::string& source, const std::string& pointer, const std::string& problem);

// "a string", "a number", ... for messages about wrong types.
std::string JsonTypeName(const nlohmann::json& value);

// The pointer of a member or element below parent ("~" and "/" escaped as JSON pointers want).
std::string ChildPointer(const std::string& parent, std::string_view key);
std::string ChildPointer(const std::string& parent, size_t index);

// Raises "expected an array" unless value is one.
void RequireArray(const nlohmann::json& value, const std::string& source, const std::string& pointer);

class JsonObjectReader {
 public:
  // Raises "expected an object" unless value is one.
  JsonObjectReader(const nlohmann::json& value, std::string source, std::string pointer);

  const std::string& source() const { return source_; }
  const std::string& pointer() const { return pointer_; }
  std::string PointerOf(std::string_view key) const { return ChildPointer(pointer_, key); }
  [[noreturn]] void Fail(std::string_view key, const std::string& problem) const {
    FailAt(source_, PointerOf(key), problem);
  }

  bool Has(std::string_view key) const { return value_.contains(key); }
  // The member, ticked off as known; null when absent.
  const nlohmann::json* Take(std::string_view key);

  // Each Read leaves out untouched when the member is absent and raises on a wrong type.
  bool ReadNumber(std::string_view key, double& out);
  bool ReadInt(std::string_view key, int& out);
  bool ReadBool(std::string_view key, bool& out);
  bool ReadString(std::string_view key, std::string& out);
  bool ReadText(std::string_view key, std::u16string& out);  // UTF-8 in the file, UTF-16 in the model

  // Reads a name from a fixed list; raises "unknown <what> '<name>'" with the choices.
  template <typename T>
  bool ReadEnum(std::string_view key, const char* what, std::initializer_list<std::pair<const char*, T>> names,
                T& out) {
    std::string text;
    if (!ReadString(key, text)) return false;
    for (const auto& [name, value] : names) {
      if (text == name) {
        out = value;
        return true;
      }
    }
    std::string choices;
    for (const auto& entry : names) choices += std::string(choices.empty() ? "" : ", ") + entry.first;
    Fail(key, "unknown " + std::string(what) + " '" + platform::CutForMessage(text) + "' (expected one of: " + choices + ")");
  }

  // Raises "unknown property of <what>" for the first member nobody took.
  void RejectUnknown(const std::string& what) const;

 private:
  const nlohmann::json& value_;
  std::string source_;
  std::string pointer_;
  std::set<std::string, std::less<>> taken_;
};

}  // namespace kx::report
