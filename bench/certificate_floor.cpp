// The floor of one certificate's work, for the whole-process benchmark: a bare
// process that decodes the built-in artwork, places it into the white page
// bitmap of the print-optimised certificate and encodes that at quality 90, a
// row at a time (no whole bitmap in memory, no scaling, no PDF, no Qt).
// Given a picture file and the sizes, the same for another report's picture:
// its page bitmap of PAGE_W x PAGE_H pixels with the picture drawn at DRAWN_W x
// DRAWN_H in its top left corner (rows and columns past the decoded picture
// stay white: the floor does no scaling).
//
//   kx-certificate-floor OUT.jpg
//   kx-certificate-floor OUT.jpg PICTURE.jpg PAGE_W PAGE_H DRAWN_W DRAWN_H

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

// The artwork's bytes, built in as the certificate tool builds them in.
asm(".section .rodata\n"
    ".global kx_floor_artwork\n"
    "kx_floor_artwork:\n"
    ".incbin \"" KX_ARTWORK_PATH "\"\n"
    ".global kx_floor_artwork_end\n"
    "kx_floor_artwork_end:\n"
    ".previous\n");
extern "C" const unsigned char kx_floor_artwork[];
extern "C" const unsigned char kx_floor_artwork_end[];

namespace {

// The print-optimised certificate's picture bitmap and the picture drawn into it.
constexpr int kPageWidth = 9003;
constexpr int kPageHeight = 2157;
constexpr int kDrawnWidth = 2872;
constexpr int kDrawnHeight = 2154;
constexpr int kLargestSide = 65500;  // libjpeg's limit

// A side given on the command line, or 0 when it is not one.
int Side(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0 && value <= kLargestSide) ? static_cast<int>(value) : 0;
}

bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  unsigned char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read && !bytes.empty();
}

std::jmp_buf jump;
void ErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(jump, 1);
}

// Apart from main, so that no object main builds lives in the frame longjmp returns to
// (GCC warns that such objects may be clobbered).
bool Transcode(const unsigned char* picture, std::size_t picture_size, int page_width, int page_height,
               int want_width, int want_height, std::FILE* out, std::vector<unsigned char>& row,
               std::vector<unsigned char>& picture_row) {
  jpeg_decompress_struct in{};
  jpeg_compress_struct enc{};
  jpeg_error_mgr in_error{}, enc_error{};
  in.err = jpeg_std_error(&in_error);
  enc.err = jpeg_std_error(&enc_error);
  in_error.error_exit = &ErrorExit;
  enc_error.error_exit = &ErrorExit;
  if (setjmp(jump) != 0) return false;

  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, picture, static_cast<unsigned long>(picture_size));
  jpeg_read_header(&in, TRUE);
  in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&in);
  picture_row.resize(std::size_t(in.output_width) * 3);
  const int drawn_width = std::min({want_width, page_width, static_cast<int>(in.output_width)});
  const int drawn_height = std::min({want_height, page_height, static_cast<int>(in.output_height)});

  jpeg_create_compress(&enc);
  jpeg_stdio_dest(&enc, out);
  enc.image_width = static_cast<JDIMENSION>(page_width);
  enc.image_height = static_cast<JDIMENSION>(page_height);
  enc.input_components = 3;
  enc.in_color_space = JCS_RGB;
  jpeg_set_defaults(&enc);
  jpeg_set_quality(&enc, 90, TRUE);
  jpeg_start_compress(&enc, TRUE);
  for (int y = 0; y < page_height; ++y) {
    std::memset(row.data(), 0xFF, row.size());
    if (y < drawn_height) {
      JSAMPROW rows[1] = {picture_row.data()};
      jpeg_read_scanlines(&in, rows, 1);
      std::memcpy(row.data(), picture_row.data(), std::size_t(drawn_width) * 3);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&enc, rows, 1);
  }
  jpeg_finish_compress(&enc);
  jpeg_abort_decompress(&in);
  jpeg_destroy_compress(&enc);
  jpeg_destroy_decompress(&in);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 7) {
    std::fprintf(stderr,
                 "usage: kx-certificate-floor OUT.jpg [PICTURE.jpg PAGE_W PAGE_H DRAWN_W DRAWN_H]\n");
    return 2;
  }
  const unsigned char* picture = kx_floor_artwork;
  std::size_t picture_size = static_cast<std::size_t>(kx_floor_artwork_end - kx_floor_artwork);
  int page_width = kPageWidth, page_height = kPageHeight, want_width = kDrawnWidth, want_height = kDrawnHeight;
  std::vector<unsigned char> file;
  if (argc == 7) {
    page_width = Side(argv[3]);
    page_height = Side(argv[4]);
    want_width = Side(argv[5]);
    want_height = Side(argv[6]);
    if (!page_width || !page_height || !want_width || !want_height) {
      std::fprintf(stderr, "kx-certificate-floor: the sizes must be whole numbers from 1 to %d\n", kLargestSide);
      return 2;
    }
    if (!ReadFile(argv[2], file)) {
      std::perror(argv[2]);
      return 1;
    }
    picture = file.data();
    picture_size = file.size();
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> row(std::size_t(page_width) * 3);
  std::vector<unsigned char> picture_row;
  const bool done = Transcode(picture, picture_size, page_width, page_height, want_width, want_height, out, row,
                              picture_row);
  if (std::fclose(out) != 0) return 1;
  return done ? 0 : 1;
}
