/*
 * Carries out the strict reader of one JSON object. Each Read method finds its member through
 * Take, which records the key as taken, then checks the value's type and converts it. A wrong type
 * raises ReportFileError through FailAt, naming the file and the member's JSON pointer.
 * RejectUnknown, called once every property has been read, fails on the first member that Take
 * never found.
 */
#include "report/json_object_reader.h"

#include <cmath>
#include <limits>

#include "platform/message_text.h"
#include "platform/text_conversion.h"
#include "report/report_error.h"

namespace kx::report {

void FailAt(const std::string& source, const std::string& pointer, const std::string& problem) {
  // The empty pointer is the whole document: the problem alone says enough there.
  throw ReportFileError({source, pointer}, problem);
}

std::string JsonTypeName(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

// Each character is escaped on its own, so key "a/b" under "/x" gives "/x/a~1b", and a key that
// already holds "~1" gives "~01".
std::string ChildPointer(const std::string& parent, std::string_view key) {
  std::string out = parent + "/";
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ChildPointer(const std::string& parent, size_t index) { return parent + "/" + std::to_string(index); }

void RequireArray(const nlohmann::json& value, const std::string& source, const std::string& pointer) {
  if (!value.is_array()) FailAt(source, pointer, "expected an array, found " + JsonTypeName(value));
}

// Only a reference to value is kept, so the document must outlive the reader. The object check
// here lets every later find and items call work on an object.
JsonObjectReader::JsonObjectReader(const nlohmann::json& value, std::string source, std::string pointer)
    : value_(value), source_(std::move(source)), pointer_(std::move(pointer)) {
  if (!value_.is_object()) FailAt(source_, pointer_, "expected an object, found " + JsonTypeName(value_));
}

// Only a found key goes into taken_, and taken_ is the set that RejectUnknown checks against.
const nlohmann::json* JsonObjectReader::Take(std::string_view key) {
  const auto it = value_.find(key);
  if (it == value_.end()) return nullptr;
  taken_.emplace(key);
  return &*it;
}

bool JsonObjectReader::ReadNumber(std::string_view key, double& out) {
  const auto* v = Take(key);
  if (!v) return false;
  if (!v->is_number()) Fail(key, "expected a number, found " + JsonTypeName(*v));
  out = v->get<double>();
  return true;
}

bool JsonObjectReader::ReadInt(std::string_view key, int& out) {
  const auto* v = Take(key);
  if (!v) return false;
  if (!v->is_number()) Fail(key, "expected a whole number, found " + JsonTypeName(*v));
  const double d = v->get<double>();
  // A float with no fraction, such as 3.0, is accepted as 3, while 3.5 fails. Values stored as
  // integers skip this test.
  if (v->is_number_float() && d != std::floor(d)) Fail(key, "expected a whole number, found " + v->dump());
  // The range is checked on the double before either conversion below, so 3e9 is rejected here and
  // both casts only ever see values an int holds.
  if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    Fail(key, "the number " + v->dump() + " is out of range");
  }
  out = v->is_number_float() ? static_cast<int>(d) : v->get<int>();
  return true;
}

bool JsonObjectReader::ReadBool(std::string_view key, bool& out) {
  const auto* v = Take(key);
  if (!v) return false;
  if (!v->is_boolean()) Fail(key, "expected true or false, found " + JsonTypeName(*v));
  out = v->get<bool>();
  return true;
}

bool JsonObjectReader::ReadString(std::string_view key, std::string& out) {
  const auto* v = Take(key);
  if (!v) return false;
  if (!v->is_string()) Fail(key, "expected a string, found " + JsonTypeName(*v));
  out = v->get<std::string>();
  return true;
}

bool JsonObjectReader::ReadText(std::string_view key, std::u16string& out) {
  std::string text;
  if (!ReadString(key, text)) return false;
  out = platform::Utf8ToUtf16(text);
  return true;
}

// Fail does not return, so only the first member not taken is reported.
void JsonObjectReader::RejectUnknown(const std::string& what) const {
  for (const auto& item : value_.items()) {
    if (!taken_.contains(item.key())) Fail(item.key(), "unknown property of " + what);
  }
}

}  // namespace kx::report
