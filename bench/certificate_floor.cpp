// The floor of one certificate's work, for the whole-process benchmark: a bare
// process that decodes the built-in artwork, places it into the white page
// bitmap of the print-optimised certificate and encodes that at quality 90, a
// row at a time (no whole bitmap in memory, no scaling, no PDF, no Qt).
//
//   kx-certificate-floor OUT.jpg

#include <algorithm>
#include <csetjmp>
#include <cstdio>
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

std::jmp_buf jump;
void ErrorExit(j_common_ptr info) {
  (*info->err->output_message)(info);
  std::longjmp(jump, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kx-certificate-floor OUT.jpg\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  jpeg_decompress_struct in{};
  jpeg_compress_struct enc{};
  jpeg_error_mgr in_error{}, enc_error{};
  in.err = jpeg_std_error(&in_error);
  enc.err = jpeg_std_error(&enc_error);
  in_error.error_exit = &ErrorExit;
  enc_error.error_exit = &ErrorExit;
  std::vector<unsigned char> row(std::size_t(kPageWidth) * 3);
  std::vector<unsigned char> picture_row;
  if (setjmp(jump) != 0) return 1;

  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, kx_floor_artwork, static_cast<unsigned long>(kx_floor_artwork_end - kx_floor_artwork));
  jpeg_read_header(&in, TRUE);
  in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&in);
  picture_row.resize(std::size_t(in.output_width) * 3);
  const int drawn_width = std::min<int>(kDrawnWidth, static_cast<int>(in.output_width));
  const int drawn_height = std::min<int>(kDrawnHeight, static_cast<int>(in.output_height));

  jpeg_create_compress(&enc);
  jpeg_stdio_dest(&enc, out);
  enc.image_width = kPageWidth;
  enc.image_height = kPageHeight;
  enc.input_components = 3;
  enc.in_color_space = JCS_RGB;
  jpeg_set_defaults(&enc);
  jpeg_set_quality(&enc, 90, TRUE);
  jpeg_start_compress(&enc, TRUE);
  for (int y = 0; y < kPageHeight; ++y) {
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
  return std::fclose(out) == 0 ? 0 : 1;
}
