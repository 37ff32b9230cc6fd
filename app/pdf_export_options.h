#pragma once
// The PDF export settings as command-line options, shared by the programs that
// write PDF files so that they all spell them the same way.

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "pdf/pdf_export.h"
#include "pdf/pdf_export_settings.h"
#include "platform/error_place.h"

namespace kx::app {

// What the user gave; an empty optional keeps the component's default.
struct PdfExportCliOptions {
  std::string pages;  // page list such as "1,3,5-7"; empty for every page

  std::optional<bool> compressed, embedded_fonts, print_optimized, background, outline, html_tags;
  std::optional<bool> hide_toolbar, hide_menubar, hide_window_ui, fit_window, center_window, print_scaling;
  bool open_after_export = false;

  // UTF-8 as given on the command line.
  std::optional<std::string> title, author, subject, keywords, creator, producer;

  // Files whose first line is the password; "-" reads standard input.
  std::string user_password_file, owner_password_file;
  std::optional<std::string> permissions;  // comma-separated: print, modify, copy, annotate
  std::optional<std::string> encryption;   // "rc4-128" or "aes-256"

  // A PKCS#12 identity that signs every document, and the file whose first line opens it.
  std::string sign_file, sign_password_file;
  std::optional<std::string> sign_reason;
};

// A password file that cannot be read; its place is the file, or standard input.
class PasswordFileError : public std::runtime_error, public platform::PlacedError {
 public:
  PasswordFileError(const std::string& message, const std::string& input)
      : std::runtime_error(message), platform::PlacedError({input, ""}) {}
};

// Adds --pages, --[no-]compress, --[no-]embed-fonts, --[no-]print-optimized, --[no-]background,
// --[no-]outline, --[no-]html-tags, --title, --author, --subject, --keywords, --creator,
// --producer, --user-password-file, --owner-password-file, --permissions, --[no-]hide-toolbar,
// --[no-]hide-menubar, --[no-]hide-window-ui, --[no-]fit-window, --[no-]center-window,
// --[no-]print-scaling, --encryption, --sign, --sign-password-file, --sign-reason and --open. An unknown permission
// word fails the parse. The help of each switch shows its value in `defaults`: the settings the program starts from.
void AddPdfExportOptions(CLI::App& app, PdfExportCliOptions& options, const pdf::PdfExportSettings& defaults = {});

// Copies what was given into the settings, reading the password files (from input for "-").
// Raises PasswordFileError when a password file cannot be read or is too large, and
// UsageError when a password source gives no password, or one that is not UTF-8 or has a
// character the cipher cannot take (outside Windows-1252 for RC4, refused by SASLprep for
// AES-256; the message names it). Loads the signing identity, raising
// pdf::signing::SigningError when it cannot sign.
void ApplyPdfExportOptions(const PdfExportCliOptions& options, pdf::PdfExportSettings& settings,
                           std::istream& input = std::cin);

// The same, and the page list into the export's own settings.
void ApplyPdfExportOptions(const PdfExportCliOptions& options, pdf::PdfExport& exporter,
                           std::istream& input = std::cin);

// The permission set of a --permissions list; nullopt names the first unknown word in *bad_word.
std::optional<pdf::PdfEncBits> ParsePermissions(const std::string& list, std::string* bad_word = nullptr);

}  // namespace kx::app
