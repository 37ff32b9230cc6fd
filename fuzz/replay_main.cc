// Runs a fuzz target's entry point over every file of the folders given on the
// command line, as libFuzzer would replay them, so that the corpora are checked
// by every build and not only by the clang one. An exception that escapes the
// entry point fails the run; an abort ends it as the fuzzer would.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (!fs::is_directory(argv[i], error)) {
      std::cerr << argv[i] << ": not a folder\n";
      return 1;
    }
    for (const auto& entry : fs::directory_iterator(argv[i])) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  // An empty corpus would check nothing: a wrong path must not pass.
  if (files.empty()) {
    std::cerr << "no input files found\n";
    return 1;
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::cerr << path.string() << ": cannot be read\n";
      return 1;
    }
    try {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
      std::cerr << path.string() << ": exception escaped: " << e.what() << "\n";
      return 1;
    } catch (...) {
      std::cerr << path.string() << ": unknown exception escaped\n";
      return 1;
    }
  }
  std::cout << files.size() << " inputs replayed\n";
  return 0;
}
