// kestrolux-certificate-pdf: writes certificates as PDF documents without any window.
//
//   kestrolux-certificate-pdf "TOKEN NAME" [-o OUT.pdf] [export options]
//   kestrolux-certificate-pdf TOKEN --names FILE --output-dir DIR [export options]
//
// Exit status: 0 written, 1 failed (message on standard error), 2 usage error.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/certificate_pdf/batch_jobs.h"
#include "app/certificate_pdf/certificate_file_names.h"
#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/certificate_pdf/free_file_name.h"
#include "app/certificate_pdf/names_file.h"
#include "app/command_line_run.h"
#include "app/launch/launch_argument.h"
#include "app/launch/launch_token.h"
#include "app/pdf_export_options.h"
#include "app/version/program_version.h"
#include "certificate/calendar_date.h"
#include "certificate/certificate_dates.h"
#include "certificate/month_names.h"
#include "platform/bounded_input.h"
#include "platform/huge_page_heap.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"

namespace {

namespace fs = std::filesystem;
using kx::platform::EscapeControls;
using kx::platform::Utf16ToUtf8;
using kx::platform::Utf8ToUtf16;

using kx::app::kExitFailed;

constexpr char kWrongTokenMessage[] =
    "Error: the launch argument was not accepted. Kestrolux starts this program from its 'Print Certificate' "
    "option with the launch token, one space and the recipient's name as one argument.";

struct Options {
  std::string launch_argument;
  std::string output;
  std::string names_file;
  std::string output_dir;
  bool overwrite = false;
  kx::app::PdfExportCliOptions pdf;
  int jobs = kx::app::AvailableCores();
  kx::app::Shard shard;
};

// What the user gave on top of the stored settings, as the options dialog would take it.
void ApplyUserOptions(const Options& options, kx::app::CertificatePdfWriter& writer) {
  kx::app::ApplyPdfExportOptions(options.pdf, writer.settings());
  writer.page_numbers() = options.pdf.pages;
}

int WriteOne(const Options& options, kx::certificate::CertificateTemplate loaded) {
  const auto check = kx::app::CheckLaunchArguments({Utf8ToUtf16(options.launch_argument)}, kx::app::LaunchToken());
  if (!check.accepted) {
    std::cerr << kWrongTokenMessage << "\n";
    return kExitFailed;
  }
  kx::app::CertificatePdfWriter writer(std::move(loaded));
  ApplyUserOptions(options, writer);
  const kx::certificate::LocalDateTime now = kx::certificate::LocalNow();
  const kx::certificate::MonthNames months = kx::certificate::SystemMonthNames();
  writer.CheckPages(now.date, months);
  const std::string path = options.output.empty() ? kx::certificate::DefaultPdfFileName(now) : options.output;
  const std::string error = writer.Write(check.recipient_name, now.date, months, path);
  if (!error.empty()) {
    std::cerr << "Error: " << error << "\n";
    return kExitFailed;
  }
  // With "-" standard output holds the document and nothing else.
  if (path != "-") std::cout << "Wrote " << EscapeControls(fs::absolute(path).string()) << "\n";
  return 0;
}

// A bar on the terminal: "[#######-------------]  35/200".
class ProgressBar {
 public:
  ProgressBar(size_t total, bool shown) : total_(total), shown_(shown) {}
  void Show(size_t done) {
    if (!shown_ || total_ == 0) return;
    constexpr size_t kWidth = 30;
    const size_t filled = done * kWidth / total_;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << done << "/"
              << total_ << std::flush;
  }
  // Clears the bar so that a line of text can be printed in its place.
  void Clear() {
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }

 private:
  size_t total_;
  bool shown_;
};

bool HoldsNames(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return !kx::app::CleanRecipientName(Utf8ToUtf16(line)).empty();
  });
}

int WriteBatch(const Options& options, kx::certificate::CertificateTemplate loaded) {
  const std::u16string token = kx::app::LaunchToken();
  if (Utf8ToUtf16(options.launch_argument) != token) {
    std::cerr << "Error: the launch token was not accepted (with --names, give the token alone as the first "
                 "argument).\n";
    return kExitFailed;
  }
  std::error_code status_error;
  const fs::file_status status = fs::status(options.output_dir, status_error);
  if (!fs::is_directory(status)) {
    // Only a missing name is one that does not exist: a file there, or a folder on
    // the way that cannot be searched, is another matter.
    std::string why = "does not exist";
    if (fs::exists(status)) {
      why = "is not a folder";
    } else if (status_error && status_error != std::errc::no_such_file_or_directory) {
      why = "cannot be reached: " + status_error.message();
    }
    std::cerr << "Error: the output folder '" << EscapeControls(kx::platform::CutForMessage(options.output_dir))
              << "' " << why << ".\n";
    return kExitFailed;
  }
  const std::vector<std::string> lines = kx::app::ReadNamesFile(options.names_file);

  kx::app::CertificatePdfWriter writer(std::move(loaded));
  ApplyUserOptions(options, writer);
  const kx::certificate::CalendarDate today = kx::certificate::Today();
  const kx::certificate::MonthNames months = kx::certificate::SystemMonthNames();
  writer.CheckPages(today, months);
  kx::app::UniqueFileNames file_names;
  const kx::app::Shard shard = options.shard;
  size_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) total += shard.Takes(i + 1) ? 1 : 0;
  ProgressBar bar(total, isatty(STDERR_FILENO) == 1);

  // Every line takes its file name in the file's order, in every shard: the
  // names are those of one run over the whole file. Unless told to overwrite,
  // each name is created here, empty and exclusively, so that no file already
  // in the folder is replaced and concurrent runs cannot pick the same name.
  size_t next_line = 0;
  auto next = [&]() -> std::optional<kx::app::BatchTask> {
    while (next_line < lines.size()) {
      const size_t i = next_line++;
      const bool ours = shard.Takes(i + 1);
      const std::u16string name = kx::app::CleanRecipientName(Utf8ToUtf16(lines[i]));
      if (name.empty()) {
        if (ours) return kx::app::BatchTask{i, false, {}, {}, false, false, {}};
        continue;
      }
      const auto file = kx::app::MakeCertificateFileName(name);
      if (!ours) {
        file_names.Take(file.file_name);
        continue;
      }
      kx::app::BatchTask task{i, true, name, {}, file.shortened, false, {}};
      std::string file_name;
      try {
        if (options.overwrite) {
          file_name = file_names.Take(file.file_name);
        } else {
          const auto free_file = kx::app::CreateFreeFile(options.output_dir, file.file_name, file_names);
          file_name = free_file.file_name;
          task.was_taken = free_file.was_taken;
        }
      } catch (const kx::app::FreeFileNameError& e) {
        task.write = false;
        task.error = std::string("no file can be created in the output folder: ") + e.what();
      }
      task.path = (fs::path(options.output_dir) / fs::path(file_name)).string();
      return task;
    }
    return std::nullopt;
  };
  auto write = [&](const kx::app::BatchTask& task) { return writer.Write(task.name, today, months, task.path); };

  size_t written = 0, skipped = 0, failed = 0, renamed = 0, reported = 0;
  bar.Show(0);
  auto done = [&](const kx::app::BatchTask& task, const std::string& write_error) {
    const std::string where = "line " + std::to_string(task.line + 1) + ": ";
    const std::string file_name = fs::path(task.path).filename().string();
    const std::string shown = "\"" + EscapeControls(Utf16ToUtf8(task.name)) + "\"";
    const std::string error = task.error.empty() ? write_error : task.error;
    std::string result;
    bool failure = false;
    if (!task.write && task.error.empty()) {
      result = where + "empty, skipped";
      ++skipped;
    } else if (error.empty()) {
      ++written;
      result = where + shown + " -> " + EscapeControls(file_name);
      if (task.shortened) result += " (name shortened in the file name)";
      if (task.was_taken) {
        ++renamed;
        result += " (a file of that name was there)";
      }
    } else {
      // The empty file that held the name goes again; a replaced one stays as it was.
      if (task.write && !options.overwrite) fs::remove(task.path);
      ++failed;
      failure = true;
      result = where + shown + " FAILED: " + error;
    }
    bar.Clear();
    (failure ? std::cerr : std::cout) << result << "\n";
    bar.Show(++reported);
  };
  kx::app::RunBatchJobs(options.jobs, next, write, done);
  bar.Clear();
  std::cout << written << " certificate" << (written == 1 ? "" : "s") << " written to "
            << EscapeControls(fs::absolute(options.output_dir).string()) << ", " << skipped << " empty line"
            << (skipped == 1 ? "" : "s") << " skipped, " << failed << " failed";
  if (renamed > 0) {
    std::cout << "; " << renamed << " written under a numbered name, as a file of the name was there";
  }
  std::cout << ".\n";
  // A shard may hold none of the names; the file as a whole must hold some.
  if (written == 0 && failed == 0 && !HoldsNames(lines)) {
    std::cerr << "Error: the names file '" << EscapeControls(kx::platform::CutForMessage(options.names_file))
              << "' holds no names.\n";
    return kExitFailed;
  }
  return failed == 0 ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything large is allocated: an export touches tens of megabytes of fresh memory.
  kx::platform::UseHugePagesForHeap(std::size_t{64} << 20);
  // No Qt here: no window is ever shown, and the certificate's picture is painted
  // without Qt (see certificate_pdf_writer.h).
  CLI::App app{
      "Writes Kestrolux certificates as PDF documents without a window.\n\n"
      "  kestrolux-certificate-pdf \"TOKEN NAME\" [-o OUT.pdf] [export options]\n"
      "      one certificate; the first argument is checked as Kestrolux passes it to the window program\n"
      "      (the launch token, one space, the name); the name is upper-cased.\n"
      "  kestrolux-certificate-pdf TOKEN --names FILE --output-dir DIR [export options]\n"
      "      one certificate per line of the UTF-8 file FILE, named \"Kestrolux Certificate - NAME.pdf\",\n"
      "      into the existing folder DIR; empty lines are skipped. A file already there is never\n"
      "      replaced unless --overwrite is given: the certificate takes the next free \" (2)\", \" (3)\" name.\n\n"
      "The export starts from the settings the save command uses (embedded fonts, document information,\n"
      "viewer preferences); the options below change them. The month name of the date line follows the\n"
      "regional settings (LANG, LC_TIME).\n\n"
      "Exit status: 0 written, 1 failed, 2 usage error."};
  app.set_version_flag("--version", [] {
    std::string text = kx::app::ProgramVersionText("kestrolux-certificate-pdf");
    text.pop_back();  // CLI11 ends the line itself
    return text;
  });
  Options options;
  app.add_option("LAUNCH_ARGUMENT", options.launch_argument,
                 "\"TOKEN NAME\" as one argument (TOKEN alone with --names)")
      ->required();
  auto* output = app.add_option("-o,--output", options.output,
                                "PDF file to write, - for standard output (default: \"Kestrolux Certificate - mm.dd.yyyy hh.mm.ss.pdf\" "
                                "here)");
  auto* names = app.add_option("--names", options.names_file,
                               "File with one recipient name per line: UTF-8 (or UTF-16 with a byte-order mark); "
                               "CR, LF and CR LF end a line");
  auto* output_dir = app.add_option("--output-dir", options.output_dir, "Existing folder for the --names certificates");
  auto* jobs = app.add_option("--jobs", options.jobs,
                               "With --names: certificates written at the same time, one process each "
                               "(default: the number of cores, here " + std::to_string(options.jobs) + ")")
                   ->check(CLI::Range(1, 256));
  std::string shard_text;
  auto* shard = app.add_option("--shard", shard_text,
                               "With --names: write only the names whose line number (from 1) modulo N is K; "
                               "the file names are those of the whole file, so shards never collide")
                    ->type_name("K/N")
                    ->check([](const std::string& text) {
                      std::string error;
                      return kx::app::ParseShard(text, &error) ? std::string() : error;
                    });
  jobs->needs(names);
  shard->needs(names);
  names->needs(output_dir);
  output_dir->needs(names);
  output->excludes(names);
  app.add_flag("--overwrite", options.overwrite,
               "With --names: replace certificates already in DIR (default: a numbered name such as \"... (2).pdf\")")
      ->needs(names);
  // Loaded once: its settings are the defaults the help shows, and it is what is written.
  kx::certificate::CertificateTemplate loaded;
  try {
    loaded = kx::certificate::LoadCertificateTemplate();
  } catch (const std::bad_alloc&) {
    std::cerr << "Error: Not enough memory to load the certificate template\n";
    return kExitFailed;
  }
  kx::app::AddPdfExportOptions(app, options.pdf, kx::app::CertificatePdfWriter::DialogStartSettings(*loaded.report));

  return kx::app::ParseAndRun(app, argc, argv, [&] {
    if (!shard_text.empty()) options.shard = *kx::app::ParseShard(shard_text, nullptr);
    return options.names_file.empty() ? WriteOne(options, std::move(loaded)) : WriteBatch(options, std::move(loaded));
  });
}
