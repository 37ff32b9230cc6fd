#pragma once
// Reading a face's outline metrics from its sfnt tables, and the choice between
// a face's own metrics and those of the fallback face.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/font_face.h"

namespace kx::platform {

// round(value * 1000 / units_per_em), halves away from zero: a font-unit value at
// a 1000-pixel em. units_per_em must be positive.
int ScaleToEm1000(long value, long units_per_em);

// UTF-8 form of UTF-16 text (names for fontconfig and messages); a lone
// surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// The metrics of an outline (sfnt) face, or nothing when the face has no
// outlines or lacks one of the head, hhea, OS/2 and post tables.
std::optional<OutlineMetrics> ReadOutlineMetrics(FT_Face face);

// `own` when present, else what `fallback` yields; throws FontError naming the
// family when neither has metrics.
OutlineMetrics MetricsOrFallback(const std::optional<OutlineMetrics>& own, const FontRequest& request,
                                 const std::function<std::optional<OutlineMetrics>()>& fallback);

}  // namespace kx::platform
