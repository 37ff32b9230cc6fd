#pragma once
// Batch output that never replaces a file already there: the first free name of
// NAME.pdf, NAME (2).pdf, NAME (3).pdf, ... is created empty and exclusively, so two
// runs writing into one folder at once cannot pick the same name.

#include <stdexcept>
#include <string>

#include "app/certificate_pdf/certificate_file_names.h"

namespace kx::app {

// A folder in which no file could be created; what() gives the system's reason.
class FreeFileNameError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FreeFile {
  std::string file_name;
  bool was_taken = false;  // a file already in the folder had the name this run would have used
};

// Takes names from `names` (which keeps this run's names apart) until one can be
// created in `folder` with O_CREAT | O_EXCL, and returns that file name. The file is
// left empty for the writer to replace.
FreeFile CreateFreeFile(const std::string& folder, const std::string& file_name, UniqueFileNames& names);

}  // namespace kx::app
