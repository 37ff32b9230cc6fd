#pragma once
// The PDF export's own settings, with the component's defaults.

#include <memory>
#include <string>

#include "pdf/security/standard_security.h"
#include "pdf/signing/signing_identity.h"

namespace kx::pdf {

using security::PdfEncBit;
using security::PdfEncBits;

// The cipher of a protected document: RC4 with a 128-bit key (the format's revision 3,
// what every reader opens) or AES-256 (revision 6).
enum class PdfEncryption { kRc4_128, kAes256 };

struct PdfExportSettings {
  bool compressed = true;
  bool embedded_fonts = false;
  bool embed_fonts_if_protected = true;
  bool open_after_export = false;
  bool print_optimized = false;
  bool outline = false;
  bool background = false;
  bool html_tags = true;
  int quality = 95;  // kept for the dialog; images use fixed qualities

  std::u16string title;
  std::u16string author = u"Report engine";
  std::u16string subject = u"Report engine PDF export";
  std::u16string keywords;
  std::u16string creator = u"Report engine";
  std::u16string producer;

  // The passwords as the cipher takes them: 8-bit text in the desktop code page for
  // RC4, UTF-8 after SASLprep for AES-256 (see password_bytes.h).
  PdfEncryption encryption = PdfEncryption::kRc4_128;
  std::string user_password;
  std::string owner_password;
  PdfEncBits protection_flags = PdfEncBits::All();

  // When set, every document is signed with it (a certification signature).
  std::shared_ptr<const signing::SigningIdentity> signing_identity;
  std::u16string signing_reason = u"Certificate issued";

  bool hide_toolbar = false;
  bool hide_menubar = false;
  bool hide_window_ui = false;
  bool fit_window = false;
  bool center_window = false;
  bool print_scaling = false;
};

}  // namespace kx::pdf
