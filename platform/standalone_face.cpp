/*
 * Produces the bytes of one face of a font file in a form that stands alone. StandaloneFaceData
 * rebuilds a collection member as a single-face sfnt by copying its tables through HarfBuzz's face
 * builder, while FaceTable reads one table straight from the face's file on disk. Both create and
 * destroy every HarfBuzz object within the call.
 */
#include "platform/standalone_face.h"

#include <algorithm>

#include <hb.h>

namespace kx::platform {

std::vector<std::uint8_t> StandaloneFaceData(const FontFace& face) {
  std::vector<std::uint8_t> data = face.FileData();
  // An index of 0 or below is already the file's first face, so the file bytes are returned
  // unchanged.
  if (face.face_index() <= 0) return data;
  // The blob only points into `data`, which outlives it; the blob is destroyed before `data` goes
  // out of scope.
  hb_blob_t* file = hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* source = hb_face_create(file, static_cast<unsigned>(face.face_index()));
  hb_face_t* builder = hb_face_builder_create();
  hb_tag_t tags[64];
  unsigned offset = 0;
  // Tags come in chunks of up to 64, starting at `offset`; a chunk of zero tags means every table
  // has been copied.
  for (;;) {
    unsigned count = sizeof tags / sizeof tags[0];
    hb_face_get_table_tags(source, offset, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
      hb_blob_t* table = hb_face_reference_table(source, tags[i]);
      hb_face_builder_add_table(builder, tags[i], table);
      hb_blob_destroy(table);
    }
    if (count == 0) break;
    offset += count;
  }
  hb_blob_t* built = hb_face_reference_blob(builder);
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(built, &length);
  std::vector<std::uint8_t> single(reinterpret_cast<const std::uint8_t*>(bytes),
                                   reinterpret_cast<const std::uint8_t*>(bytes) + length);
  hb_blob_destroy(built);
  hb_face_destroy(builder);
  hb_face_destroy(source);
  hb_blob_destroy(file);
  return single;
}

std::vector<std::uint8_t> FaceTable(const FontFace& face, std::uint32_t tag) {
  hb_blob_t* file = hb_blob_create_from_file_or_fail(face.file_path().c_str());
  if (file == nullptr) return {};
  hb_face_t* source = hb_face_create(file, static_cast<unsigned>(std::max(0, face.face_index())));
  hb_blob_t* table = hb_face_reference_table(source, tag);
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(table, &length);
  std::vector<std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes),
                                 reinterpret_cast<const std::uint8_t*>(bytes) + length);
  hb_blob_destroy(table);
  hb_face_destroy(source);
  hb_blob_destroy(file);
  return data;
}

}  // namespace kx::platform
