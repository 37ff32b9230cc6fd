#include "app/certificate_pdf/free_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kx::app {

namespace {

// Far more than any folder of certificates holds under one name; past it something
// else is wrong (a folder that reports every name as taken).
constexpr int kMaxTries = 100000;

}  // namespace

FreeFile CreateFreeFile(const std::string& folder, const std::string& file_name, UniqueFileNames& names) {
  for (int tries = 0; tries < kMaxTries; ++tries) {
    const std::string candidate = names.Take(file_name);
    const std::string path = (std::filesystem::path(folder) / candidate).string();
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      ::close(fd);
      return FreeFile{candidate, tries > 0};
    }
    if (errno != EEXIST) throw FreeFileNameError(std::strerror(errno));
  }
  throw FreeFileNameError("no free file name is left");
}

}  // namespace kx::app
