#include "pdf/object_sink.h"

#include "pdf/pdf_strings.h"

namespace kx::pdf {

std::uint32_t ObjectSink::WriteStreamObject(std::string_view dictionary, std::string_view bytes, StreamEnd end) {
  const std::uint32_t number = writer_.NewObject();
  writer_.WriteLine(ObjHeader(number));
  writer_.WriteLine(dictionary);
  writer_.WriteLine("stream");
  if (protection_.enabled()) {
    writer_.WriteBytes(protection_.EncryptStream(bytes, number));
  } else {
    writer_.WriteBytes(bytes);
  }
  if (end == StreamEnd::kLineEnd) writer_.WriteText("\r\n");
  writer_.WriteLine("endstream");
  writer_.WriteLine("endobj");
  return number;
}

std::string ObjectSink::TextString(std::u16string_view text, std::uint32_t object_number) const {
  if (!protection_.enabled()) return HexTextString(text);
  return EncryptedLiteral(Utf16BeWithBom(text), object_number);
}

std::string ObjectSink::EncryptedLiteral(std::string_view bytes, std::uint32_t object_number) const {
  // Appended rather than "(" + std::string&&: GCC 12 at -O3 warns falsely there
  // (-Wrestrict, GCC bug 105329).
  std::string literal = "(";
  literal += protection_.EncryptString(bytes, object_number);
  literal += ')';
  return literal;
}

}  // namespace kx::pdf
