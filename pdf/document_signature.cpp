/*
 * Writes a certification signature in two passes. Begin records the identity, reason and time;
 * TakeFieldForPage reserves the field's number for the first page that asks; WriteObjects writes
 * the signature dictionary with zero-filled /ByteRange and /Contents placeholders, the field, and
 * the catalog entries. Once the whole document is in memory, Fill writes the byte range over its
 * placeholder, hashes every byte outside /Contents, signs that digest and writes the signature's
 * hex digits over the zeros.
 */
#include "pdf/document_signature.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "pdf/pdf_error.h"
#include "pdf/pdf_strings.h"
#include "pdf/signing/signing_error.h"
#include "platform/text_conversion.h"

namespace kx::pdf {

namespace {

// The trailing spaces make each key match only as a key followed by its value, so the value begins
// right after it.
constexpr std::string_view kByteRangeKey = "/ByteRange ";
constexpr std::string_view kContentsKey = "/Contents ";
// Room for three offsets of up to ten digits each.
constexpr std::string_view kByteRangePlaceholder = "[0 0000000000 0000000000 0000000000]";

}  // namespace

// tm_gmtoff is seconds east of UTC: an offset of -330 minutes prints as "-05'30'".
std::string PdfDateWithZone(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  const long offset_minutes = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset_minutes < 0 ? '-' : '+',
                std::labs(offset_minutes) / 60, std::labs(offset_minutes) % 60);
  return text;
}

void DocumentSignature::Begin(std::shared_ptr<const signing::SigningIdentity> identity, std::u16string reason,
                              std::time_t now) {
  identity_ = std::move(identity);
  reason_ = std::move(reason);
  now_ = now;
  field_ = field_page_ = value_ = 0;
}

std::uint32_t DocumentSignature::TakeFieldForPage(ObjectSink& sink, std::uint32_t page) {
  if (!enabled() || field_ != 0) return 0;
  field_ = sink.Reserve();
  field_page_ = page;
  return field_;
}

void DocumentSignature::WriteObjects(ObjectSink& sink, Dictionary& catalog) {
  if (!enabled()) return;
  value_ = sink.Reserve();
  // Two hex digits per signature byte: a MaxSignatureSize of 8192 gives 16384 zeros between the
  // angle brackets.
  const std::string contents = Cat({"<", std::string(identity_->MaxSignatureSize() * 2, '0'), ">"});
  const std::string date = PdfDateWithZone(now_);
  // The value's /Contents is the one string a protected document leaves unencrypted.
  Dictionary value;
  value.Name("Type", "Sig")
      .Name("Filter", "Adobe.PPKLite")
      .Name("SubFilter", "ETSI.CAdES.detached")
      .Token("ByteRange", kByteRangePlaceholder)
      .Token("Contents", contents)
      .Token("M", sink.encrypts() ? sink.EncryptedLiteral(date, value_) : LiteralString(date))
      .Token("Name", sink.TextString(platform::Utf8ToUtf16(identity_->signer_name()), value_))
      .Token("Reason", sink.TextString(reason_, value_))
      .Token("Reference",
             "[<< /Type /SigRef /TransformMethod /DocMDP /TransformParams << /Type /TransformParams /P 2 /V /1.2 >> "
             ">>]");
  sink.WriteObject(value_, value);

  // A document without pages still gets its field, on no page.
  if (field_ == 0) field_ = sink.Reserve();
  Dictionary field;
  field.Name("Type", "Annot")
      .Name("Subtype", "Widget")
      .Name("FT", "Sig")
      .Token("T", sink.TextString(u"Signature1", field_))
      .Ref("V", value_)
      .Integer("F", 4)
      .Token("Rect", "[0 0 0 0]");
  if (field_page_ != 0) field.Ref("P", field_page_);
  sink.WriteObject(field_, field);

  // SigFlags 3 sets both SignaturesExist and AppendOnly.
  catalog.Token("AcroForm", Cat({"<< /Fields [", ObjRef(field_), "] /SigFlags 3 >>"}))
      .Token("Perms", Cat({"<< /DocMDP ", ObjRef(value_), " >>"}));
}

void DocumentSignature::Fill(std::string& document, std::uint64_t value_offset) const {
  // The search starts at the signature dictionary, so the first keys found from there are taken as
  // its own.
  const std::size_t range_key = document.find(kByteRangeKey, value_offset);
  const std::size_t contents_key = document.find(kContentsKey, value_offset);
  if (range_key == std::string::npos || contents_key == std::string::npos) {
    throw PdfError("The signature dictionary has no room for its value");
  }
  const std::size_t range_at = range_key + kByteRangeKey.size();
  const std::size_t contents_at = contents_key + kContentsKey.size();
  // contents_at is the '<' and contents_end is one past the '>', so room counts only the hex
  // digits between them.
  const std::size_t contents_end = document.find('>', contents_at) + 1;
  const std::size_t room = contents_end - contents_at - 2;

  char range[64];
  // For contents_at 1000, contents_end 17386 and a 20000-byte document this gives "[0 1000 17386
  // 2614". Padding with spaces to the placeholder's length keeps every byte where it was, so the
  // offsets stay true.
  const int length =
      std::snprintf(range, sizeof range, "[0 %zu %zu %zu", contents_at, contents_end, document.size() - contents_end);
  std::string filled(range, static_cast<std::size_t>(length));
  filled.resize(kByteRangePlaceholder.size() - 1, ' ');
  filled += ']';
  document.replace(range_at, filled.size(), filled);

  // The byte range is already filled in, so the signature also covers its own range.
  const std::string digest = signing::Sha256Of(std::string_view(document).substr(0, contents_at),
                                               std::string_view(document).substr(contents_end));
  const std::string signature = identity_->SignDigest(digest);
  // Each signature byte needs two hex digits.
  if (signature.size() * 2 > room) {
    throw signing::SigningError(
        "The signature made with '" + identity_->path() + "' is larger than the room kept for it", identity_->path());
  }
  // "<" and the digits over the placeholder's start; the zeros after them are padding.
  const std::string token = HexString(signature);
  document.replace(contents_at, token.size() - 1, token, 0, token.size() - 1);
}

}  // namespace kx::pdf
