#pragma once
// The certification signature of a document being written: an invisible signature field
// on the first page, the signature dictionary with room for its value, and the value
// itself, a detached CMS signature over every byte around it, filled in once the whole
// document is known. A certification signature (DocMDP, P 2) stays valid when forms are
// filled in or the document is countersigned, and breaks with any other change.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "pdf/object_sink.h"
#include "pdf/pdf_dictionary.h"
#include "pdf/signing/signing_identity.h"

namespace kx::pdf {

class DocumentSignature {
 public:
  // Starts a document; without an identity the document is not signed.
  void Begin(std::shared_ptr<const signing::SigningIdentity> identity, std::u16string reason, std::time_t now);
  bool enabled() const { return identity_ != nullptr; }

  // The field's number, taken for the first page that asks: it goes into that page's
  // /Annots. Zero once the field has a page, or when not signing.
  std::uint32_t TakeFieldForPage(ObjectSink& sink, std::uint32_t page);

  // Writes the signature dictionary with its placeholders and the field; adds
  // /AcroForm and /Perms to the catalog's entries.
  void WriteObjects(ObjectSink& sink, Dictionary& catalog);

  // Fills /ByteRange and /Contents of the complete document, whose signature dictionary
  // begins at `value_offset` bytes into it.
  void Fill(std::string& document, std::uint64_t value_offset) const;
  std::uint32_t value_number() const { return value_; }

 private:
  std::shared_ptr<const signing::SigningIdentity> identity_;
  std::u16string reason_;
  std::time_t now_ = 0;
  std::uint32_t field_ = 0;
  std::uint32_t field_page_ = 0;
  std::uint32_t value_ = 0;
};

// "D:YYYYMMDDHHmmSS+HH'mm'": a date with the local offset from UTC.
std::string PdfDateWithZone(std::time_t time);

}  // namespace kx::pdf
