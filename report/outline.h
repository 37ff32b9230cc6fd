#pragma once
// The prepared report's outline (its tree of headings) and its named anchors.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx::report {

struct OutlineItem {
  std::u16string text;
  int page = 0;  // 0-based report page index
  int top = 0;   // report pixels on that page
  std::vector<OutlineItem> children;
};

// Walks the outline one level at a time, as the exporters read it.
class Outline {
 public:
  std::vector<OutlineItem> items;

  void LevelRoot() { path_.clear(); }
  int Count() const { return static_cast<int>(Level().size()); }
  const OutlineItem& GetItem(int index) const { return Level().at(static_cast<size_t>(index)); }
  void LevelDown(int index) {
    (void)Level().at(static_cast<size_t>(index));
    path_.push_back(index);
  }
  void LevelUp() {
    if (!path_.empty()) path_.pop_back();
  }

 private:
  const std::vector<OutlineItem>& Level() const {
    const std::vector<OutlineItem>* level = &items;
    for (int i : path_) level = &level->at(static_cast<size_t>(i)).children;
    return *level;
  }
  std::vector<int> path_;
};

struct Anchor {
  int page = 0;  // 0-based report page index
  int top = 0;   // report pixels
};

class Anchors {
 public:
  void Add(const std::u16string& name, Anchor anchor) { anchors_[name] = anchor; }
  std::optional<Anchor> FindAnchor(const std::u16string& name) const {
    auto it = anchors_.find(name);
    if (it == anchors_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::u16string, Anchor> anchors_;
};

}  // namespace kx::report
