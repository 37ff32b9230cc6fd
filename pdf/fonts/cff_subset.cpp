/*
 * Subsets a face with CFF outlines through HarfBuzz and hands its 'CFF ' table to MakeCidKeyedCff.
 * OpenFace wraps the caller's bytes without copying them. HasCffOutlines only probes for the
 * table, while SubsetCffFont keeps glyph indices, subsets the face, takes the 'CFF ' table from
 * the result and rewrites it CID-keyed.
 */
#include "pdf/fonts/cff_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <memory>
#include <string>

#include "pdf/fonts/cff_cid_keyed.h"

namespace kx::pdf {
namespace {

struct BlobDeleter {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceDeleter {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct InputDeleter {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobDeleter>;
using Face = std::unique_ptr<hb_face_t, FaceDeleter>;
using Input = std::unique_ptr<hb_subset_input_t, InputDeleter>;

constexpr hb_tag_t kCff = HB_TAG('C', 'F', 'F', ' ');

// The blob handle is released on return; the face holds its own reference to the blob.
Face OpenFace(std::span<const std::uint8_t> data, unsigned face_index) {
  // HarfBuzz reads the caller's bytes in place; they outlive the face.
  Blob blob(hb_blob_create(reinterpret_cast<const char*>(data.data()), static_cast<unsigned>(data.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  return Face(hb_face_create(blob.get(), face_index));
}

}  // namespace

bool HasCffOutlines(std::span<const std::uint8_t> data, unsigned face_index) {
  // hb_blob_create takes an unsigned length, so larger data is reported as having no CFF outlines.
  if (data.size() > 0xFFFFFFFFu) return false;
  Face face = OpenFace(data, face_index);
  Blob table(hb_face_reference_table(face.get(), kCff));
  // A missing table comes back as an empty blob, hence the length test.
  return hb_blob_get_length(table.get()) > 0;
}

std::vector<std::uint8_t> SubsetCffFont(std::span<const std::uint8_t> data, unsigned face_index,
                                        const std::vector<std::uint16_t>& glyphs) {
  if (data.size() > 0xFFFFFFFFu) throw CffError("Font data too large to subset");
  Face face = OpenFace(data, face_index);
  Input input(hb_subset_input_create_or_fail());
  if (!input) throw CffError("Out of memory while subsetting a CFF font");
  hb_set_t* glyph_set = hb_subset_input_glyph_set(input.get());
  // Glyph 0 is always kept, whatever glyphs holds.
  hb_set_add(glyph_set, 0);
  for (std::uint16_t glyph : glyphs) hb_set_add(glyph_set, glyph);
  // Exactly the glyphs drawn: no layout closure, and only the outlines are
  // taken from the result.
  hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
  // Layout and vertical-metrics tables are dropped because only the 'CFF ' table is read from the
  // subset.
  hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
                       HB_TAG('V', 'O', 'R', 'G'), HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x')}) {
    hb_set_add(drop, tag);
  }
  // Retaining glyph indices keeps each CID equal to the glyph index used in the page content, and
  // glyph 0 keeps its outline.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  Face subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) throw CffError("HarfBuzz could not subset face " + std::to_string(face_index) + " of the font");
  Blob table(hb_face_reference_table(subset.get(), kCff));
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(table.get(), &length);
  if (bytes == nullptr || length == 0) throw CffError("The subset font has no CFF outlines");
  // table keeps the bytes alive until MakeCidKeyedCff has returned its own vector.
  return MakeCidKeyedCff(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), length));
}

}  // namespace kx::pdf
