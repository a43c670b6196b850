// What open edits need to put back: each edit remembers the state of a thing
// once, before its first change within that edit, so an edit costs what it
// changes, not the size of the document. Edits nest: ending an inner edit
// hands what it remembered to the edit around it, which keeps its own,
// older state wherever it has one.
#pragma once

#include <map>
#include <vector>

namespace host {

template <typename Key, typename State>
class EditJournal {
 public:
  using Changes = std::map<Key, State>;

  void Begin() { levels_.emplace_back(); }
  int Depth() const { return static_cast<int>(levels_.size()); }

  // Called before a change; capture() gives the state as it is and is only
  // called when the innermost edit has not remembered this key yet.
  template <typename Capture>
  void Remember(const Key& key, Capture capture) {
    if (levels_.empty()) return;
    Changes& level = levels_.back();
    if (level.find(key) == level.end()) level.emplace(key, capture());
  }

  // Ends the innermost edit, keeping its changes. False when none is open.
  bool Commit() {
    if (levels_.empty()) return false;
    Changes inner = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) levels_.back().merge(inner);  // the outer edit's own states stay
    return true;
  }

  // Ends the innermost edit and gives the states it remembered, for the
  // caller to put back; false when none is open.
  bool Cancel(Changes& remembered) {
    if (levels_.empty()) return false;
    remembered = std::move(levels_.back());
    levels_.pop_back();
    return true;
  }

 private:
  std::vector<Changes> levels_;  // innermost last
};

}  // namespace host
