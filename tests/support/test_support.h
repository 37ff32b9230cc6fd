#pragma once
// Small helpers shared by the test programs: fixture paths, scratch folders,
// running the external PDF readers that check our output.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kx::test {

// Absolute path of a file below tests/fixtures.
std::filesystem::path Fixture(const std::string& relative);

// Reads a whole file; fails the calling test when it cannot.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries of a folder, hidden ones included.
std::set<std::string> Listing(const std::filesystem::path& folder);

// UTF-16 code units as four hexadecimal digits each, for messages about text.
std::string Hex16(std::u16string_view text);

// A fresh folder that is removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error together
};

// Runs a program with an argument vector (no shell) and collects its output.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& stdin_text = "");

// The file names of the libraries and modules a program loaded, from its output
// under LD_DEBUG=files ("file=libQt6Core.so.6 [0];  needed by ...").
std::vector<std::string> LoadedLibraries(const std::string& ld_debug_output);

// True when the program can be found on PATH.
bool HaveProgram(const std::string& name);

// True when python3 is on PATH and imports the module.
bool HavePythonModule(const std::string& module);

// Reads everything written into the FIFO; gives up after a minute without a writer or
// data, so that a failed export cannot hang the test.
std::string ReadFifo(const std::filesystem::path& fifo);

}  // namespace kx::test
