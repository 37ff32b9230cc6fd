/*
 * Compresses a whole buffer at level 1 in one deflate call into zlib-format data.
 */
#include "pdf/deflate.h"

#include <zlib.h>

#include "pdf/pdf_error.h"

namespace kx::pdf {

std::string Deflate(std::string_view data) {
  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) throw PdfError("Cannot start the compressor");
  std::string out;
  // deflateBound sizes the buffer for a single Z_FINISH call, so any result other than
  // Z_STREAM_END is a failure.
  out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // Read before deflateEnd frees the stream.
  const auto produced = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw PdfError("Compression failed");
  out.resize(produced);
  return out;
}

}  // namespace kx::pdf
