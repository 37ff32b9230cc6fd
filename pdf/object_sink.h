#pragma once
// Where the parts of the writer put whole objects: object numbers, stream objects and
// the string tokens an object holds, encrypted for that object when the document is
// protected.

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/document_protection.h"
#include "pdf/document_writer.h"

namespace kx::pdf {

// What stands between a stream's bytes and "endstream".
enum class StreamEnd {
  kLineEnd,  // a CR LF of its own
  kNothing,  // the bytes run straight into "endstream" (text that ends with its own line end)
};

class ObjectSink {
 public:
  ObjectSink(DocumentWriter& writer, const DocumentProtection& protection) : writer_(writer), protection_(protection) {}
  ObjectSink(const ObjectSink&) = delete;
  ObjectSink& operator=(const ObjectSink&) = delete;

  // Takes the next object number; its offset is corrected when the object comes later.
  std::uint32_t NewObject() { return writer_.NewObject(); }

  // Writes a stream object under a new number and returns the number: the header
  // line, the dictionary and a line end, "stream", the bytes (encrypted for the
  // object when protected), `end`, "endstream" and "endobj".
  std::uint32_t WriteStreamObject(std::string_view dictionary, std::string_view bytes, StreamEnd end);

  // The lines of objects without a stream.
  DocumentWriter& writer() { return writer_; }

  bool encrypts() const { return protection_.enabled(); }
  // The token of an information or outline string held by the object.
  std::string TextString(std::u16string_view text, std::uint32_t object_number) const;
  // A literal string token of the bytes, encrypted for the object (protected documents only).
  std::string EncryptedLiteral(std::string_view bytes, std::uint32_t object_number) const;

 private:
  DocumentWriter& writer_;
  const DocumentProtection& protection_;
};

}  // namespace kx::pdf
