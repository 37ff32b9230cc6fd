/*
 * Registers the PDF export command-line options with CLI11 and later turns the parsed values into
 * PdfExportSettings. Boolean switches are held as optional<bool>, so only the switches the user
 * gave override the settings' defaults. Text options are converted from UTF-8. Passwords come from
 * a file or from standard input and are turned into the bytes that the chosen cipher needs. When
 * several password options read standard input, each takes the next line, in the order user,
 * owner, then signing.
 */
#include "app/pdf_export_options.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <utility>

#include "app/command_line_run.h"
#include "pdf/password_bytes.h"
#include "pdf/signing/signing_identity.h"
#include "platform/bounded_input.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"

namespace kx::app {

namespace {

// "--name,!--no-name": the last one given wins.
void AddSwitch(CLI::App& app, const std::string& name, std::optional<bool>& value, const std::string& help) {
  // The "!" form is CLI11's negated flag, and its count falls below zero. A positive count
  // therefore means the plain form was given. TakeLast makes the last of several forms win.
  app.add_flag_function(
         "--" + name + ",!--no-" + name, [&value](std::int64_t count) { value = count > 0; }, help)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::string Trim(const std::string& text) {
  // Only spaces and tabs are trimmed, and a string made only of them becomes empty.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A password line longer than this is no password but the wrong input.
constexpr std::size_t kMaxPasswordLineBytes = 4096;

// The first line of standard input, read a byte at a time so that the next password
// option finds the next line. nullopt when the input ended before any byte.
std::optional<std::string> FirstLine(std::istream& in, const std::string& which) {
  std::string line;
  bool any = false;
  // get takes one byte at a time and stops right after the newline, so a later call starts on the
  // next line.
  for (char c; in.get(c);) {
    any = true;
    if (c == '\n') break;
    line += c;
    // One byte over the limit is allowed while reading, so a line of exactly 4096 bytes followed
    // by "\r" still passes once the "\r" is removed. A longer line stops the reading at once.
    if (line.size() > kMaxPasswordLineBytes + 1) {
      throw PasswordFileError("The " + which + " password line on standard input is too large: it is larger than " +
                                  platform::SizeText(kMaxPasswordLineBytes),
                              "standard input");
    }
  }
  // A Windows line end leaves a "\r" that is not part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxPasswordLineBytes) {
    throw PasswordFileError("The " + which + " password line on standard input is too large: it is larger than " +
                                platform::SizeText(kMaxPasswordLineBytes),
                            "standard input");
  }
  // An input holding only "\n" gives an empty line rather than nullopt, and ReadPasswordLine then
  // refuses it as an empty password.
  if (!any) return std::nullopt;
  return line;
}

// A password's line as typed: the first line of the file or of standard input, without
// a byte-order mark, UTF-8. A source that gives no password is a usage error: an
// unprotected document must not be written where a protected one was asked for.
std::string ReadPasswordLine(const std::string& path, std::istream& input, const std::string& which,
                             std::string_view utf8_note) {
  std::string line;
  std::string source;
  if (path == "-") {
    source = "Standard input";
    const auto got = FirstLine(input, which);
    if (!got) throw UsageError("Standard input gives no " + which + " password: it ended before a line for it");
    line = *got;
  } else {
    source = "The " + which + " password file '" + platform::CutForMessage(path) + "'";
    bool got_line = false;
    try {
      line = platform::ReadFirstLine(path, kMaxPasswordLineBytes, &got_line);
    } catch (const platform::InputError& e) {
      throw PasswordFileError("The " + which + " password file '" + platform::CutForMessage(path) +
                                  (e.too_large() ? "' is too large: its first line is longer than " +
                                                       platform::SizeText(kMaxPasswordLineBytes)
                                                 : "' cannot be read: " + e.reason()),
                              path);
    }
  }
  // Editors on the desktop like to start UTF-8 files with a byte order mark.
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  // The byte order mark is removed before this check, so a file that holds just the mark counts as
  // empty.
  if (line.empty()) {
    throw UsageError(source + " gives no " + which + " password: its first line, the password, is empty");
  }
  // The line is accepted only when converting it to UTF-16 and back gives the same bytes.
  if (platform::Utf16ToUtf8(platform::Utf8ToUtf16(line)) != line) {
    std::string message =
        source + " gives a " + which + " password that is not UTF-8 text; passwords are read as UTF-8";
    message += utf8_note;
    throw UsageError(message);
  }
  return line;
}

// The password as the cipher wants it: in the 8-bit code page for RC4 (a character the
// code page lacks is a usage error, never weakened to "?"), prepared UTF-8 for AES-256.
std::string ReadPasswordFile(const std::string& path, std::istream& input, const std::string& which,
                             pdf::PdfEncryption encryption) {
  // RC4 and AES-256 take the password in different encodings, and the UTF-8 error note differs
  // between them, so the cipher must be known before reading.
  const bool rc4 = encryption == pdf::PdfEncryption::kRc4_128;
  const std::string line =
      ReadPasswordLine(path, input, which, rc4 ? ", and RC4 takes Windows-1252 passwords only." : ".");
  const std::u16string password = platform::Utf8ToUtf16(line);
  // A refusal is raised as a usage error before any password bytes are made.
  const std::string refusal = pdf::PasswordRefusal(password, which, encryption);
  if (!refusal.empty()) throw UsageError(refusal);
  return pdf::PasswordBytes(password, which, encryption);
}

}  // namespace

// Words are split on commas and trimmed. Empty words are skipped, so "" and ", ," give no
// permission bits, while " print , copy" sets two bits. The first unknown word stops the parse and
// is stored in bad_word when one is given.
std::optional<pdf::PdfEncBits> ParsePermissions(const std::string& list, std::string* bad_word) {
  pdf::PdfEncBits bits = pdf::PdfEncBits::None();
  size_t start = 0;
  // Using <= lets the text after a final comma be read. start passes the size only after the last
  // word.
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = Trim(list.substr(start, comma - start));
    start = comma + 1;
    if (word.empty()) continue;
    if (word == "print") {
      bits.Set(pdf::PdfEncBit::kPrint, true);
    } else if (word == "modify") {
      bits.Set(pdf::PdfEncBit::kModify, true);
    } else if (word == "copy") {
      bits.Set(pdf::PdfEncBit::kCopy, true);
    } else if (word == "annotate") {
      bits.Set(pdf::PdfEncBit::kAnnot, true);
    } else {
      if (bad_word) *bad_word = word;
      return std::nullopt;
    }
  }
  return bits;
}

void AddPdfExportOptions(CLI::App& app, PdfExportCliOptions& o, const pdf::PdfExportSettings& d) {
  // Help names the defaults this program really starts from.
  const auto with_default = [](const std::string& help, bool on) {
    return help + (on ? " (default: on)" : " (default: off)");
  };
  app.add_option("--pages", o.pages, "Pages to export, such as 1,3,5-7 or 2- (default: all)");
  AddSwitch(app, "compress", o.compressed, with_default("Compress page contents", d.compressed));
  AddSwitch(app, "embed-fonts", o.embedded_fonts, with_default("Embed font subsets", d.embedded_fonts));
  AddSwitch(app, "print-optimized", o.print_optimized, with_default("Render pictures for print", d.print_optimized));
  AddSwitch(app, "background", o.background, with_default("Draw the page background", d.background));
  AddSwitch(app, "outline", o.outline, with_default("Write the report's outline", d.outline));
  AddSwitch(app, "html-tags", o.html_tags, with_default("Honour HTML tags in texts that allow them", d.html_tags));

  app.add_option("--title", o.title, "Document title");
  app.add_option("--author", o.author, "Document author");
  app.add_option("--subject", o.subject, "Document subject");
  app.add_option("--keywords", o.keywords, "Document keywords");
  app.add_option("--creator", o.creator, "Creating application");
  app.add_option("--producer", o.producer, "Producing application");

  app.add_option("--user-password-file", o.user_password_file,
                 "File whose first line is the password to open the document (- for standard input)");
  app.add_option("--owner-password-file", o.owner_password_file,
                 "File whose first line is the owner password (- for standard input)");
  // IsMember limits the value to these two names. ApplyPdfExportOptions maps any value other than
  // "aes-256" to RC4.
  app.add_option("--encryption", o.encryption,
                 std::string("The cipher of a protected document: rc4-128 (what every reader opens) or aes-256 "
                             "(default: ") +
                     (d.encryption == pdf::PdfEncryption::kAes256 ? "aes-256)" : "rc4-128)"))
      ->check(CLI::IsMember({"rc4-128", "aes-256"}));
  app.add_option("--permissions", o.permissions,
                 "What a protected document allows: comma-separated print, modify, copy, annotate; empty for none")
      ->check(CLI::Validator(
          [](std::string& list) {
            std::string bad;
            return ParsePermissions(list, &bad) ? std::string() : "unknown permission '" + bad + "'";
          },
          "LIST", "permission list"));

  AddSwitch(app, "hide-toolbar", o.hide_toolbar, with_default("Ask the viewer to hide its tool bar", d.hide_toolbar));
  AddSwitch(app, "hide-menubar", o.hide_menubar, with_default("Ask the viewer to hide its menu bar", d.hide_menubar));
  AddSwitch(app, "hide-window-ui", o.hide_window_ui,
            with_default("Ask the viewer to hide its window controls", d.hide_window_ui));
  AddSwitch(app, "fit-window", o.fit_window,
            with_default("Ask the viewer to fit its window to the page", d.fit_window));
  AddSwitch(app, "center-window", o.center_window,
            with_default("Ask the viewer to centre its window", d.center_window));
  AddSwitch(app, "print-scaling", o.print_scaling,
            with_default("Let the viewer's print dialog scale pages", d.print_scaling));
  app.add_option("--sign", o.sign_file,
                 "Sign every document with this PKCS#12 identity (certificate, private key and chain)");
  app.add_option("--sign-password-file", o.sign_password_file,
                 "File whose first line is the password of the --sign identity (- for standard input)");
  app.add_option("--sign-reason", o.sign_reason,
                 "The reason a signature gives (default: " + platform::Utf16ToUtf8(d.signing_reason) + ")");
  app.add_flag("--open", o.open_after_export, "Open the document with the desktop's viewer when written");
}

void ApplyPdfExportOptions(const PdfExportCliOptions& o, pdf::PdfExportSettings& s, std::istream& input) {
  // An option that was not given leaves its field as it was, so the settings keep their own
  // defaults.
  const auto set = [](const std::optional<bool>& given, bool& field) {
    if (given) field = *given;
  };
  set(o.compressed, s.compressed);
  set(o.embedded_fonts, s.embedded_fonts);
  set(o.print_optimized, s.print_optimized);
  set(o.background, s.background);
  set(o.outline, s.outline);
  set(o.html_tags, s.html_tags);
  set(o.hide_toolbar, s.hide_toolbar);
  set(o.hide_menubar, s.hide_menubar);
  set(o.hide_window_ui, s.hide_window_ui);
  set(o.fit_window, s.fit_window);
  set(o.center_window, s.center_window);
  set(o.print_scaling, s.print_scaling);
  // --open is a plain flag: it can turn opening on, but never off.
  if (o.open_after_export) s.open_after_export = true;

  const auto text = [](const std::optional<std::string>& given, std::u16string& field) {
    if (given) field = platform::Utf8ToUtf16(*given);
  };
  text(o.title, s.title);
  text(o.author, s.author);
  text(o.subject, s.subject);
  text(o.keywords, s.keywords);
  text(o.creator, s.creator);
  text(o.producer, s.producer);

  // The cipher must be set before the password reads below, because they encode the passwords for
  // s.encryption.
  if (o.encryption) {
    s.encryption = *o.encryption == "aes-256" ? pdf::PdfEncryption::kAes256 : pdf::PdfEncryption::kRc4_128;
  }
  // The user password is read before the owner password. When both read standard input, the first
  // line is the user password and the second line is the owner password.
  if (!o.user_password_file.empty()) {
    s.user_password = ReadPasswordFile(o.user_password_file, input, "user", s.encryption);
  }
  if (!o.owner_password_file.empty()) {
    s.owner_password = ReadPasswordFile(o.owner_password_file, input, "owner", s.encryption);
  }
  if (o.permissions) {
    const auto bits = ParsePermissions(*o.permissions);
    if (!bits) throw std::invalid_argument("unknown permission in '" + *o.permissions + "'");
    s.protection_flags = *bits;
  }

  // A signing password file without --sign is refused instead of being ignored, and this happens
  // before any signing file is opened.
  if (!o.sign_password_file.empty() && o.sign_file.empty()) {
    throw UsageError("--sign-password-file names the password of a --sign identity, and no --sign was given");
  }
  if (o.sign_reason) s.signing_reason = platform::Utf8ToUtf16(*o.sign_reason);
  if (!o.sign_file.empty()) {
    // With no password file the signing password is empty. This password is checked as UTF-8 but
    // is not encoded for a cipher, and it is read after the user and owner passwords.
    const std::string password =
        o.sign_password_file.empty() ? std::string() : ReadPasswordLine(o.sign_password_file, input, "signing", ".");
    s.signing_identity = pdf::signing::SigningIdentity::Load(o.sign_file, password, std::time(nullptr));
  }
}

void ApplyPdfExportOptions(const PdfExportCliOptions& options, pdf::PdfExport& exporter, std::istream& input) {
  ApplyPdfExportOptions(options, exporter.settings(), input);
  // The page list goes to the filter as given, after the other settings have been applied.
  exporter.filter().page_numbers = options.pages;
}

}  // namespace kx::app
