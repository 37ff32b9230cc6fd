/*
 * Writes every numbered object through one DocumentWriter, framing each between its header and
 * "endobj". When the document is protected, strings and stream bytes are encrypted with the
 * object's own number.
 */
#include "pdf/object_sink.h"

#include "pdf/pdf_strings.h"

namespace kx::pdf {

void ObjectSink::Begin(std::uint32_t number) {
  // Marked before the header is written, so the recorded offset is that of the "n 0 obj" line.
  writer_.BeginObject(number);
  writer_.WriteLine(ObjHeader(number));
}

void ObjectSink::End() { writer_.WriteLine("endobj"); }

void ObjectSink::WriteObject(std::uint32_t number, const Dictionary& dictionary) {
  Begin(number);
  writer_.Write(dictionary.Text());
  End();
}

std::uint32_t ObjectSink::WriteObject(const Dictionary& dictionary) {
  const std::uint32_t number = Reserve();
  WriteObject(number, dictionary);
  return number;
}

void ObjectSink::WriteNullObject(std::uint32_t number) {
  Begin(number);
  writer_.WriteLine("null");
  End();
}

std::uint32_t ObjectSink::WriteStreamObject(const StreamDictionary& dictionary, std::string_view bytes,
                                            StreamEnd end) {
  const std::uint32_t number = Reserve();
  Begin(number);
  // Holds the ciphertext until it is written, so the view below stays valid.
  std::string encrypted;
  if (protection_.enabled()) encrypted = protection_.EncryptStream(bytes, number);
  // The bytes go straight to the output: a font program or a picture is not copied again.
  const std::string_view stored = protection_.enabled() ? std::string_view(encrypted) : bytes;
  writer_.Write(dictionary.before_length);
  // /Length gets the stored size, which under encryption can differ from bytes.size().
  writer_.Write(std::to_string(stored.size()));
  writer_.WriteLine(dictionary.after_length);
  writer_.WriteLine("stream");
  writer_.Write(stored);
  if (end == StreamEnd::kLineEnd) writer_.Write("\r\n");
  writer_.WriteLine("endstream");
  End();
  return number;
}

std::string ObjectSink::TextString(std::u16string_view text, std::uint32_t object_number) const {
  if (!protection_.enabled()) return HexTextString(text);
  // Protected text is encrypted as UTF-16BE with a byte order mark, and unprotected text goes
  // through HexTextString.
  return EncryptedLiteral(Utf16BeWithBom(text), object_number);
}

std::string ObjectSink::EncryptedLiteral(std::string_view bytes, std::uint32_t object_number) const {
  return Cat({"(", protection_.EncryptString(bytes, object_number), ")"});
}

}  // namespace kx::pdf
