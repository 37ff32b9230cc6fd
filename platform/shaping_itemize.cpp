#include "platform/shaping_itemize.h"

#include <algorithm>

namespace kx::platform {

void LineItemizer::Itemize(std::u16string_view line, bool rtl, std::vector<TextItem>& items) {
  items.clear();
  chars_.clear();
  unit_index_.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    unit_index_.push_back(static_cast<std::uint32_t>(i));
    char32_t c = line[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    chars_.push_back(c);
  }
  const auto count = static_cast<FriBidiStrIndex>(chars_.size());
  unit_index_.push_back(static_cast<std::uint32_t>(line.size()));
  if (count == 0) return;

  levels_.resize(chars_.size());
  // Below U+0590 there are no right-to-left letters, Arabic numbers or explicit
  // embeddings, so a left-to-right paragraph keeps every character at level 0;
  // most lines of a report take this road.
  const bool plain_ltr =
      !rtl && std::all_of(chars_.begin(), chars_.end(), [](char32_t c) { return c < 0x0590; });
  if (plain_ltr) {
    std::fill(levels_.begin(), levels_.end(), static_cast<FriBidiLevel>(0));
  } else {
    types_.resize(chars_.size());
    brackets_.resize(chars_.size());
    fribidi_get_bidi_types(chars_.data(), count, types_.data());
    fribidi_get_bracket_types(chars_.data(), count, types_.data(), brackets_.data());
    FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    const int paragraph_level = rtl ? 1 : 0;
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), count, &base, levels_.data()) == 0) {
      std::fill(levels_.begin(), levels_.end(), static_cast<FriBidiLevel>(paragraph_level));
    } else {
      // Rule L1: trailing blanks and separators go back to the paragraph level.
      // Only the levels are wanted here; the runs are reordered by ReorderItems.
      if (fribidi_reorder_line(0, types_.data(), count, 0, base, levels_.data(), nullptr, nullptr) == 0) {
        std::fill(levels_.begin(), levels_.end(), static_cast<FriBidiLevel>(paragraph_level));
      }
    }
  }

  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  scripts_.resize(chars_.size());
  hb_script_t previous = HB_SCRIPT_INVALID;
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    hb_script_t script = hb_unicode_script(unicode, chars_[i]);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN) {
      script = previous;
    }
    scripts_[i] = script;
    previous = script;
  }
  // Leading common characters take the first real script of the line.
  hb_script_t first = HB_SCRIPT_COMMON;
  for (hb_script_t s : scripts_) {
    if (s != HB_SCRIPT_INVALID) {
      first = s;
      break;
    }
  }
  for (hb_script_t& s : scripts_) {
    if (s != HB_SCRIPT_INVALID) break;
    s = first;
  }

  std::size_t run_start = 0;
  for (std::size_t i = 1; i <= chars_.size(); ++i) {
    if (i < chars_.size() && levels_[i] == levels_[run_start] && scripts_[i] == scripts_[run_start]) continue;
    TextItem item;
    item.start = unit_index_[run_start];
    item.length = unit_index_[i] - unit_index_[run_start];
    item.level = levels_[run_start];
    item.script = scripts_[run_start];
    items.push_back(item);
    run_start = i;
  }
}

void ReorderItems(std::vector<TextItem>& items) {
  if (items.size() < 2) return;
  int highest = 0;
  int lowest_odd = 127;
  for (const TextItem& item : items) {
    highest = std::max(highest, item.level);
    if (item.level % 2 == 1) lowest_odd = std::min(lowest_odd, item.level);
  }
  // From the highest level down to the lowest odd one, reverse every maximal
  // sequence of runs at that level or above.
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    std::size_t i = 0;
    while (i < items.size()) {
      if (items[i].level < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < items.size() && items[end].level >= level) ++end;
      std::reverse(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
}

}  // namespace kx::platform
