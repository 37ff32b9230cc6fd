// kestrolux-certificate-pdf: writes certificates as PDF documents without any window.
//
//   kestrolux-certificate-pdf "TOKEN NAME" [-o OUT.pdf] [export options]
//   kestrolux-certificate-pdf TOKEN --names FILE --output-dir DIR [export options]
//   kestrolux-certificate-pdf TOKEN --data FILE.csv --template FILE.json --output-dir DIR [--file-name PATTERN]
//
// Exit status: 0 written, 1 failed (message on standard error), 2 usage error.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/certificate_pdf/batch_interruption.h"
#include "app/certificate_pdf/batch_jobs.h"
#include "app/certificate_pdf/batch_log.h"
#include "app/certificate_pdf/batch_source.h"
#include "app/certificate_pdf/certificate_file_names.h"
#include "app/certificate_pdf/certificate_pdf_writer.h"
#include "app/command_line_run.h"
#include "app/launch/launch_argument.h"
#include "app/launch/launch_token.h"
#include "app/pdf_export_options.h"
#include "app/version/program_version.h"
#include "certificate/calendar_date.h"
#include "certificate/certificate_dates.h"
#include "certificate/certificate_template.h"
#include "certificate/month_names.h"
#include "platform/message_text.h"
#include "pdf/image_export.h"
#include "pdf/part_files.h"
#include "platform/text_conversion.h"
#include "platform/thread_heap.h"

namespace {

namespace fs = std::filesystem;
using kx::platform::EscapeControls;
using kx::platform::Utf16ToUtf8;
using kx::platform::Utf8ToUtf16;

using kx::app::kExitFailed;

constexpr char kWrongTokenMessage[] =
    "Error: the launch argument was not accepted. Kestrolux starts this program from its 'Print Certificate' "
    "option with the launch token, one space and the recipient's name as one argument.";

// Filled in by CLI11 in main. jobs starts at the number of cores, which the --jobs help text also
// shows.
struct Options {
  std::string launch_argument;
  std::string output;
  std::string names_file;
  std::string data_file;
  std::string template_file;
  // Left empty when --file-name is absent; WriteBatch then passes no pattern to PlanFileNames.
  std::optional<std::string> file_name_pattern;
  std::string output_dir;
  // --overwrite and --skip-existing exclude each other on the command line, so at most one of
  // these two is true.
  bool overwrite = false;
  bool skip_existing = false;
  std::string log_file;
  kx::app::PdfExportCliOptions pdf;
  int jobs = kx::app::AvailableCores();
  kx::app::Shard shard;
};

// What the user gave on top of the stored settings, as the options dialog would take it.
void ApplyUserOptions(const Options& options, kx::app::CertificatePdfWriter& writer) {
  // Applied after construction, so the user's options override the DialogStartSettings the writer
  // starts from.
  kx::app::ApplyPdfExportOptions(options.pdf, writer.settings());
  writer.page_numbers() = options.pdf.pages;
}

// The user's template when one is given, read once the launch argument is accepted.
kx::certificate::CertificateTemplate ChosenTemplate(const Options& options, kx::certificate::CertificateTemplate built_in) {
  // The built-in template is used only when no --template was given. Otherwise it is dropped and
  // the file is loaded in its place.
  if (options.template_file.empty()) return built_in;
  return kx::certificate::LoadCertificateTemplateFile(options.template_file);
}

int WriteOne(const Options& options, kx::certificate::CertificateTemplate loaded) {
  // The argument is passed as a single element. Only an accepted check carries the recipient_name
  // used below.
  const auto check = kx::app::CheckLaunchArguments({Utf8ToUtf16(options.launch_argument)}, kx::app::LaunchToken());
  if (!check.accepted) {
    std::cerr << kWrongTokenMessage << "\n";
    return kExitFailed;
  }
  kx::app::CertificatePdfWriter writer(ChosenTemplate(options, std::move(loaded)));
  ApplyUserOptions(options, writer);
  // Placeholders are checked with no batch source, before pages or any file are touched.
  kx::app::CheckPlaceholders(writer.PlaceholderUses(), nullptr);
  const kx::certificate::LocalDateTime now = kx::certificate::LocalNow();
  const kx::certificate::MonthNames months = kx::certificate::SystemMonthNames();
  const kx::certificate::CertificateFields fields =
      kx::app::CertificatePdfWriter::FieldsOf(check.recipient_name, now.date, months);
  // A bad page list is raised here, before anything is written.
  writer.CheckPages(fields);
  const std::string path = options.output.empty() ? kx::certificate::DefaultPdfFileName(now) : options.output;
  const std::string error = writer.Write(fields, path);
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
  // `shown` is decided once by the caller. When it is false, Show and Clear print nothing.
  ProgressBar(size_t total, bool shown) : total_(total), shown_(shown) {}
  void Show(size_t done) {
    if (!shown_ || total_ == 0) return;
    constexpr size_t kWidth = 30;
    // With total 200 and done 70, filled is 70 * 30 / 200 = 10, giving ten '#' and twenty '-'.
    const size_t filled = done * kWidth / total_;
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '-') << "] " << done << "/"
              << total_ << std::flush;
  }
  // Clears the bar so that a line of text can be printed in its place.
  void Clear() {
    // "\r\033[K" returns to the start of the line and erases to its end.
    if (shown_) std::cerr << "\r\033[K" << std::flush;
  }

 private:
  size_t total_;
  bool shown_;
};

// Looks at every row of the source, not only this shard's, as the final check in WriteBatch needs.
bool HoldsNames(const kx::app::BatchSource& source) {
  return std::any_of(source.rows.begin(), source.rows.end(),
                     [](const kx::app::BatchRow& row) { return !row.name.empty(); });
}

// Far more than any folder of certificates holds under one name; past it something
// else is wrong (a folder that reports every name as taken).
constexpr int kMaxNumberedNames = 100000;

// What the summary counts.
struct BatchCounts {
  // reported counts every row done has handled, empty and existing ones included; the progress bar
  // and the "not tried" count use it.
  size_t written = 0, empty = 0, existing = 0, failed = 0, renamed = 0, reported = 0;
};

void PrintSummary(const BatchCounts& counts, const Options& options) {
  // For a names file with 1 written and 2 empty lines, this prints "1 certificate written to DIR,
  // 2 empty lines skipped, 0 failed.". A data file says "2 rows without a name skipped" instead.
  std::cout << counts.written << " certificate" << (counts.written == 1 ? "" : "s") << " written to "
            << EscapeControls(fs::absolute(options.output_dir).string()) << ", " << counts.empty
            << (options.data_file.empty() ? " empty line" : " row") << (counts.empty == 1 ? "" : "s")
            << (options.data_file.empty() ? "" : " without a name") << " skipped, ";
  if (options.skip_existing) std::cout << counts.existing << " already there and left alone, ";
  std::cout << counts.failed << " failed";
  if (counts.renamed > 0) {
    std::cout << "; " << counts.renamed << " written under a numbered name, as a file of the name was there";
  }
  std::cout << ".\n";
}

std::string SignalName(int signal_number) {
  // The three signals named here get their names; any other is shown by its number.
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal_number);
  }
}

int WriteBatch(const Options& options, kx::certificate::CertificateTemplate loaded) {
  const std::u16string token = kx::app::LaunchToken();
  // In batch mode the whole argument must equal the token, with no name after it.
  if (Utf8ToUtf16(options.launch_argument) != token) {
    std::cerr << "Error: the launch token was not accepted (with --names or --data, give the token alone as the first "
                 "argument).\n";
    return kExitFailed;
  }
  std::error_code status_error;
  // The error_code overload does not throw, so a missing folder and an unreachable one can be told
  // apart below.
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
  // --data and --names exclude each other, so the choice depends only on whether a data file was
  // given.
  const kx::app::BatchSource source = options.data_file.empty() ? kx::app::ReadNamesSource(options.names_file)
                                                                 : kx::app::ReadDataSource(options.data_file);
  kx::app::CertificatePdfWriter writer(ChosenTemplate(options, std::move(loaded)));
  ApplyUserOptions(options, writer);
  const kx::certificate::CalendarDate today = kx::certificate::Today();
  const kx::certificate::MonthNames months = kx::certificate::SystemMonthNames();
  // The grant-line date as UTF-16, shared by file-name planning and every row's fields.
  const std::u16string today_text = Utf8ToUtf16(kx::certificate::FormatGrantDate(today, months));
  std::vector<kx::certificate::PlaceholderUse> uses = writer.PlaceholderUses();
  std::optional<std::u16string> pattern;
  if (options.file_name_pattern) {
    pattern = Utf8ToUtf16(*options.file_name_pattern);
    // The pattern's placeholders join the template's, so a pattern column missing from the source
    // is refused by the same check.
    for (auto& use : kx::app::PatternPlaceholders(*pattern)) uses.push_back(std::move(use));
  }
  kx::app::CheckPlaceholders(uses, &source);
  // Every row's name is planned before anything is written, and is indexed by row number in
  // `next`.
  const std::vector<kx::app::PlannedFile> planned_files = kx::app::PlanFileNames(source, pattern, today_text);
  // Only needed when bar-code text holds a placeholder; otherwise every certificate's codes are
  // the same as the sample's.
  if (writer.BarCodesVary()) {
    // A row whose code cannot be drawn is found now, not after the rows before it are written.
    for (const kx::app::BatchRow& row : source.rows) {
      if (row.name.empty()) continue;
      const std::string problem = writer.BarCodeProblem(kx::app::FieldsOfRow(source, row, today_text));
      if (!problem.empty()) {
        throw kx::app::BatchPlanError("line " + std::to_string(row.line) + " of " + source.Named() + ": " + problem,
                                      {source.path, "line " + std::to_string(row.line)});
      }
    }
  }
  std::optional<kx::app::BatchLog> file_log;
  if (!options.log_file.empty()) file_log.emplace(options.log_file);

  // Pages are checked, and the picture every certificate shares is made, with a row
  // that has a name: its values are what the certificates hold.
  const auto first = std::find_if(source.rows.begin(), source.rows.end(),
                                  [](const kx::app::BatchRow& row) { return !row.name.empty(); });
  kx::certificate::CertificateFields sample = kx::app::CertificatePdfWriter::FieldsOf(u"A", today, months);
  // A row with a name replaces the fields made from "A", so the checked pages and the cached
  // picture come from real row values.
  if (first != source.rows.end()) sample = kx::app::FieldsOfRow(source, *first, today_text);
  writer.CheckPages(sample);
  writer.WarmPictureCache(sample);  // before RunBatchJobs forks: the workers share the picture
  // Worker processes keep the cores busy with whole certificates: a second encode thread
  // in each would only compete with them.
  if (options.jobs > 1) kx::pdf::SetEncodeOnSecondThreadByDefault(false);
  const kx::app::Shard shard = options.shard;
  // A names file is shared out by line, a data file by row: its rows may span lines.
  auto shard_number = [&](size_t r) { return source.is_data ? r + 1 : source.rows[r].line; };
  size_t total = 0;
  // Counts only the rows this shard takes, empty ones included, so the bar and the "not tried"
  // number cover the shard alone.
  for (size_t r = 0; r < source.rows.size(); ++r) total += shard.Takes(shard_number(r)) ? 1 : 0;

  // What a run killed outright left behind: part files whose writer is gone.
  if (const size_t removed = kx::pdf::RemoveAbandonedPartFiles(options.output_dir); removed > 0) {
    std::cout << "Removed " << removed << " unfinished file" << (removed == 1 ? "" : "s")
              << " that an interrupted run left in the output folder.\n";
  }
  kx::app::BatchInterruption interruption;
  // The bar is drawn only when standard error is a terminal, so redirected error output holds no
  // carriage-return bars.
  ProgressBar bar(total, isatty(STDERR_FILENO) == 1);

  // Every row took its file name in the file's order, in every shard: the names are
  // those of one run over the whole file. A certificate gets its name only when it is
  // complete, and never one a file already has unless told to overwrite (see part_files.h).
  size_t next_row = 0;
  // Hands out rows in file order and skips those of other shards. It stops handing out tasks once
  // a signal has been caught. A row without a name still yields a task, with an empty name, so
  // done counts it and logs it.
  auto next = [&]() -> std::optional<kx::app::BatchTask> {
    while (next_row < source.rows.size() && interruption.signal() == 0) {
      const size_t r = next_row++;
      if (!shard.Takes(shard_number(r))) continue;
      const kx::app::BatchRow& row = source.rows[r];
      kx::app::BatchTask task;
      // Stored from 0; done adds 1 back for messages and the log.
      task.line = row.line - 1;
      task.row = r;
      if (row.name.empty()) return task;
      const kx::app::PlannedFile& file = planned_files[r];
      task.name = row.name;
      task.path = (fs::path(options.output_dir) / file.file_name).string();
      task.base_name = file.base_name;
      task.shortened = file.shortened;
      struct stat there {};
      // lstat does not follow links, so a link that points nowhere still counts as a file already
      // there.
      task.existing = options.skip_existing && lstat(task.path.c_str(), &there) == 0;
      task.write = !task.existing;
      return task;
    }
    return std::nullopt;
  };
  auto write = [&](const kx::app::BatchTask& task) {
    const std::string planned = fs::path(task.path).filename().string();
    kx::pdf::NewFileNames names;
    names.folder = options.output_dir;
    names.replace = options.overwrite;
    // Attempt 0 takes the planned name. Attempt n takes number n + 1, so the first retry is "NAME
    // (2).pdf". From attempt kMaxNumberedNames on, the result is empty.
    names.name = [&](int attempt) -> std::string {
      if (attempt == 0) return planned;
      if (attempt >= kMaxNumberedNames) return {};
      return kx::app::NumberedFileName(task.base_name, attempt + 1);
    };
    kx::app::BatchOutcome outcome;
    outcome.error = writer.Write(kx::app::FieldsOfRow(source, source.rows[task.row], today_text), names, &outcome.path);
    // On failure the planned path is reported, so the log names the file that was meant.
    if (!outcome.error.empty()) outcome.path = task.path;
    return outcome;
  };

  BatchCounts counts;
  bool log_failed = false;
  bar.Show(0);
  // Each task falls into exactly one case, tested in this order: no name, already there, written,
  // failed.
  auto done = [&](const kx::app::BatchTask& task, const kx::app::BatchOutcome& outcome) {
    const std::string where = "line " + std::to_string(task.line + 1) + ": ";
    const std::string name = Utf16ToUtf8(task.name);
    const std::string shown = "\"" + EscapeControls(name) + "\"";
    std::string result, state, file = task.path;
    bool failure = false;
    if (task.name.empty()) {
      result = where + (options.data_file.empty() ? "empty, skipped" : "no name, skipped");
      state = "empty";
      ++counts.empty;
    } else if (task.existing) {
      result = where + shown + " -> " + EscapeControls(fs::path(task.path).filename().string()) +
               " already there, left alone";
      state = "existing";
      ++counts.existing;
    } else if (outcome.error.empty()) {
      ++counts.written;
      file = outcome.path;
      state = "written";
      result = where + shown + " -> " + EscapeControls(fs::path(outcome.path).filename().string());
      if (task.shortened) result += " (name shortened in the file name)";
      // The written path differs from the planned one only when the writer took another name,
      // which is counted as renamed.
      if (outcome.path != task.path) {
        ++counts.renamed;
        result += " (a file of that name was there)";
      }
    } else {
      ++counts.failed;
      failure = true;
      state = "failed";
      result = where + shown + " FAILED: " + outcome.error;
    }
    bar.Clear();
    (failure ? std::cerr : std::cout) << result << "\n";
    // Once a log record fails, logging stops for good and the error is printed once; the exit
    // status then becomes 1.
    if (file_log && !log_failed &&
        !file_log->Record(task.line + 1, name, task.name.empty() ? std::string() : file, state, outcome.error)) {
      log_failed = true;
      std::cerr << "Error: " << file_log->error() << "\n";
    }
    bar.Show(++counts.reported);
  };
  // The loop keeps taking tasks from `next` until it returns nullopt, either at the end of the
  // rows or after a signal.
  kx::app::RunBatchJobs(options.jobs, next, write, done);
  bar.Clear();
  PrintSummary(counts, options);
  if (const int signal_number = interruption.signal(); signal_number != 0) {
    // total minus reported is the number of rows this shard handed to no worker, e.g. 200 - 35 =
    // 165.
    std::cout << "Interrupted by " << SignalName(signal_number) << ": " << (total - counts.reported) << " line"
              << (total - counts.reported == 1 ? "" : "s")
              << " not tried. Run again with --skip-existing to write only the certificates still missing.\n";
    // Both streams are flushed before EndBySignal is called, so the summary and the interruption
    // note have already been written out.
    std::cout.flush();
    std::cerr.flush();
    interruption.EndBySignal();
  }
  // A shard may hold none of the names; the file as a whole must hold some.
  if (counts.written == 0 && counts.failed == 0 && counts.existing == 0 && !HoldsNames(source)) {
    std::cerr << "Error: " << source.Named() << " holds no names.\n";
    return kExitFailed;
  }
  // Empty and existing rows never fail the run; only a failed certificate or a failed log record
  // gives status 1.
  return counts.failed == 0 && !log_failed ? 0 : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  kx::platform::ShareTheMainHeapWithThreads();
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
      "      replaced unless --overwrite is given: the certificate takes the next free \" (2)\", \" (3)\" name.\n"
      "      A certificate appears in DIR only once complete. After an interruption, run again with\n"
      "      --skip-existing to write only the certificates still missing.\n"
      "  kestrolux-certificate-pdf TOKEN --data FILE.csv [--template FILE.json] [--file-name PATTERN]\n"
      "                            --output-dir DIR [export options]\n"
      "      one certificate per row of the CSV file, whose columns fill the template's {{column}}\n"
      "      placeholders; every option of --names works the same. Unknown placeholders, rows with the wrong\n"
      "      number of fields and file names two rows share are errors, named by line, before anything\n"
      "      is written.\n\n"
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
                 "\"TOKEN NAME\" as one argument (TOKEN alone with --names or --data)")
      ->required();
  auto* output = app.add_option("-o,--output", options.output,
                                "PDF file to write, - for standard output (default: \"Kestrolux Certificate - mm.dd.yyyy hh.mm.ss.pdf\" "
                                "here)");
  auto* names = app.add_option("--names", options.names_file,
                               "File with one recipient name per line: UTF-8 (or UTF-16 with a byte-order mark); "
                               "CR, LF and CR LF end a line");
  auto* data = app.add_option("--data", options.data_file,
                              "CSV file (RFC 4180, UTF-8) with a header line naming the columns, one of them \"name\", "
                              "and one certificate per row; fields in double quotes may hold commas, quotes (written "
                              "twice) and line breaks")
                   ->type_name("FILE.csv")
                   ->excludes(names);
  app.add_option("--template", options.template_file,
                 "Report file (JSON, as report-pdf reads it) to use instead of the built-in certificate: the name "
                 "goes into the memo NameMemo, \"Granted: \" and the date into DateMemo; {{name}}, {{date}} and, "
                 "with --data, {{column}} are filled in memo texts, bar code texts, links and the document "
                 "information; pictures are found beside the file")
      ->type_name("FILE.json");
  auto* file_name = app.add_option("--file-name", options.file_name_pattern,
                                   "With --names or --data: the certificates' file names, with placeholders, such as "
                                   "\"{{name}} - {{course}}.pdf\" (default: \"Kestrolux Certificate - {{name}}.pdf\"). "
                                   "Two rows of a data file that get one name are an error naming both lines, "
                                   "unless the pattern has no placeholder: then, as for a names file, the second "
                                   "takes \" (2)\"")
                        ->type_name("PATTERN")
                        ->check([](const std::string& text) {
                          // The two-byte std::string keeps the NUL that a plain literal would end
                          // at, so both '/' and NUL are refused.
                          return text.find_first_of(std::string("/\0", 2)) == std::string::npos
                                     ? std::string()
                                     : std::string("a file name, not a path: it cannot hold '/'");
                        });
  auto* output_dir = app.add_option("--output-dir", options.output_dir,
                                    "Existing folder for the certificates of --names or --data");
  auto* jobs = app.add_option("--jobs", options.jobs,
                               "With --names or --data: certificates written at the same time, one process each "
                               "(default: the number of cores, here " + std::to_string(options.jobs) + ")")
                   ->check(CLI::Range(1, 256));
  std::string shard_text;
  auto* shard = app.add_option("--shard", shard_text,
                               "With --names: write only the names whose line number (from 1) modulo N is K; with "
                               "--data the same by row number; the file names are those of the whole file, so "
                               "shards never collide")
                    ->type_name("K/N")
                    ->check([](const std::string& text) {
                      std::string error;
                      return kx::app::ParseShard(text, &error) ? std::string() : error;
                    });
  // -o is a single-certificate option, so it excludes both batch inputs.
  output->excludes(names);
  output->excludes(data);
  auto* overwrite = app.add_flag("--overwrite", options.overwrite,
                                 "With --names or --data: replace certificates already in DIR (a link there is "
                                 "replaced itself, never followed; default: a numbered name such as \"... (2).pdf\")");
  auto* skip_existing =
      app.add_flag("--skip-existing", options.skip_existing,
                   "With --names or --data: leave a certificate already in DIR alone, so that a run again after an "
                   "interruption writes only what is missing")
          ->excludes(overwrite);
  auto* log = app.add_option("--log", options.log_file,
                             "With --names or --data: write what became of every row to FILE, one JSON object a "
                             "line (line, name, file, status: written, existing, empty or failed, reason)")
                  ->type_name("FILE");
  // Loaded once: its settings are the defaults the help shows, and it is what is written.
  kx::certificate::CertificateTemplate loaded;
  try {
    // Only running out of memory is reported here, with status 1.
    loaded = kx::certificate::LoadCertificateTemplate();
  } catch (const std::bad_alloc&) {
    std::cerr << "Error: Not enough memory to load the certificate template\n";
    return kExitFailed;
  }
  // The help's export defaults come from the built-in template's report, loaded just above.
  kx::app::AddPdfExportOptions(app, options.pdf, kx::app::CertificatePdfWriter::DialogStartSettings(*loaded.report));
  // A viewer window for every name of a batch is never what is meant.
  app.get_option("--open")->excludes(names);
  app.get_option("--open")->excludes(data);

  return kx::app::ParseAndRun(app, argc, argv, [&] {
    // --data excludes --names, so at most one of the two is counted here.
    const bool batch = names->count() > 0 || data->count() > 0;
    // Each batch-only option given without --names or --data is a usage error.
    for (const CLI::Option* option : {output_dir, jobs, shard, overwrite, skip_existing, log, file_name}) {
      if (option->count() > 0 && !batch) throw kx::app::UsageError(option->get_name() + " requires --names or --data");
    }
    if (batch && output_dir->count() == 0) {
      throw kx::app::UsageError(std::string(names->count() > 0 ? "--names" : "--data") + " requires --output-dir");
    }
    // The --shard check has already parsed this text, so the result is dereferenced without an
    // error string.
    if (!shard_text.empty()) options.shard = *kx::app::ParseShard(shard_text, nullptr);
    // The loaded template is moved into whichever mode runs; it is used only once.
    return batch ? WriteBatch(options, std::move(loaded)) : WriteOne(options, std::move(loaded));
  });
}
