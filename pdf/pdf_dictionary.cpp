/*
 * Collects "/key value" lines in one string in call order, and each builder returns the dictionary
 * so calls chain. Arrays, maps and nested dictionaries are first built as one value string and
 * then go through the same line writer. Only Text adds the outer "<<" and ">>", so Append and
 * Nested reuse bare entries.
 */
#include "pdf/pdf_dictionary.h"

#include "pdf/pdf_strings.h"

namespace kx::pdf {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

Dictionary& Dictionary::Line(std::string_view key, std::string_view value) {
  entries_ += '/';
  entries_ += key;
  entries_ += ' ';
  entries_ += value;
  entries_ += kLineEnd;
  return *this;
}

Dictionary& Dictionary::Name(std::string_view key, std::string_view name) {
  std::string token = "/";
  token += name;
  return Line(key, token);
}

Dictionary& Dictionary::Integer(std::string_view key, std::int64_t value) { return Line(key, std::to_string(value)); }

Dictionary& Dictionary::Ref(std::string_view key, std::uint32_t number) { return Line(key, ObjRef(number)); }

Dictionary& Dictionary::True(std::string_view key) { return Line(key, "true"); }

Dictionary& Dictionary::Token(std::string_view key, std::string_view token) { return Line(key, token); }

Dictionary& Dictionary::RefArray(std::string_view key, const std::vector<std::uint32_t>& numbers) {
  std::string array = "[";
  for (std::uint32_t number : numbers) {
    // Each reference is followed by a space: {3, 5} gives "[3 0 R 5 0 R ]", and no numbers give
    // "[]".
    array += ObjRef(number);
    array += ' ';
  }
  array += ']';
  return Line(key, array);
}

Dictionary& Dictionary::RefColumn(std::string_view key, const std::vector<std::uint32_t>& numbers) {
  std::string column = "[";
  for (std::uint32_t number : numbers) {
    // Each reference opens a new line, so an empty list still gives "[", a line end and "]".
    column += kLineEnd;
    column += ObjRef(number);
  }
  column += kLineEnd;
  column += ']';
  return Line(key, column);
}

Dictionary& Dictionary::RefMap(std::string_view key,
                               const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
  std::string map = "<< ";
  for (const auto& [name, number] : entries) {
    // Names are written as given, so they carry their own slash.
    map += name;
    map += ' ';
    map += ObjRef(number);
    map += ' ';
  }
  map += ">>";
  return Line(key, map);
}

Dictionary& Dictionary::Nested(std::string_view key, const Dictionary& inner) {
  std::string text = "<<";
  text += kLineEnd;
  // The inner entries already end in CR LF, so ">>" starts a line of its own and Line then ends
  // it.
  text += inner.entries_;
  text += ">>";
  return Line(key, text);
}

Dictionary& Dictionary::Append(const Dictionary& more) {
  entries_ += more.entries_;
  return *this;
}

std::string Dictionary::Text() const {
  std::string text = "<<";
  text += kLineEnd;
  text += entries_;
  text += ">>";
  text += kLineEnd;
  return text;
}

}  // namespace kx::pdf
