#pragma once
// The one place objects are written: numbers taken ahead or on the spot, the object's
// offset recorded as it begins, dictionary and stream objects between "n 0 obj" and
// "endobj", and the string tokens an object holds, encrypted for that object when the
// document is protected.

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/document_protection.h"
#include "pdf/document_writer.h"
#include "pdf/pdf_dictionary.h"

namespace kx::pdf {

// What stands between a stream's bytes and "endstream".
enum class StreamEnd {
  kLineEnd,  // a CR LF of its own
  kNothing,  // the bytes run straight into "endstream" (text that ends with its own line end)
};

// A stream's dictionary on one line, around its /Length value, which the sink fills in:
// the stored length, which encryption may make longer than the bytes given.
struct StreamDictionary {
  std::string before_length;  // "<< ... /Length "
  std::string after_length;   // " ... >>"
};

class ObjectSink {
 public:
  ObjectSink(DocumentWriter& writer, const DocumentProtection& protection) : writer_(writer), protection_(protection) {}
  ObjectSink(const ObjectSink&) = delete;
  ObjectSink& operator=(const ObjectSink&) = delete;

  // Takes the next object number for an object written later, for references to it
  // from objects written before it.
  std::uint32_t Reserve() { return writer_.ReserveObject(); }

  // A dictionary object under a reserved number, or under the next number (returned).
  void WriteObject(std::uint32_t number, const Dictionary& dictionary);
  std::uint32_t WriteObject(const Dictionary& dictionary);
  // The null object under a reserved number: what stands for an object that has nothing
  // to say once the objects referring to it are written.
  void WriteNullObject(std::uint32_t number);

  // A stream object under the next number (returned): the dictionary and a line end,
  // "stream", the bytes (encrypted for the object when protected), `end`, "endstream".
  std::uint32_t WriteStreamObject(const StreamDictionary& dictionary, std::string_view bytes, StreamEnd end);

  bool encrypts() const { return protection_.enabled(); }
  // Whether the few strings that RC4 documents have always written in the clear (a
  // font's registry and ordering) are encrypted: under AES-256, where readers check.
  bool encrypts_every_string() const { return protection_.aes256(); }
  // The token of an information or outline string held by the object.
  std::string TextString(std::u16string_view text, std::uint32_t object_number) const;
  // A literal string token of the bytes, encrypted for the object (protected documents only).
  std::string EncryptedLiteral(std::string_view bytes, std::uint32_t object_number) const;

 private:
  // "n 0 obj" with the object's offset recorded, and "endobj".
  void Begin(std::uint32_t number);
  void End();

  DocumentWriter& writer_;
  const DocumentProtection& protection_;
};

}  // namespace kx::pdf
