#include "host/report/ChangedNotes.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace host::report {

namespace {

using musicxml::EntryChange;
using musicxml::EntryOrigin;
using musicxml::ImportedScore;
using musicxml::PitchNames;

// The places of `from` whose pitch `other` does not have, counting repeats.
std::vector<std::size_t> Missing(const std::vector<std::string>& from,
                                 const std::vector<std::string>& other) {
  std::map<std::string, int> available;
  for (const std::string& pitch : other) ++available[pitch];
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < from.size(); ++i) {
    int& left = available[from[i]];
    if (left > 0) {
      --left;
    } else {
      places.push_back(i);
    }
  }
  return places;
}

std::vector<std::size_t> All(std::size_t count) {
  std::vector<std::size_t> places(count);
  for (std::size_t i = 0; i < count; ++i) places[i] = i;
  return places;
}

std::vector<std::string> PitchesOf(const EntryOrigin& origin) { return PitchNames(origin.pitches); }

std::vector<std::string> Sorted(std::vector<std::string> pitches) {
  std::sort(pitches.begin(), pitches.end());
  return pitches;
}

using Place = std::tuple<int, int, int>;  // measure, staff, position

// The entries of a score by where they are.
class EntryIndex {
 public:
  explicit EntryIndex(const ImportedScore& score) : score_(score) {
    for (const EntryOrigin& origin : score.origins)
      entries_[{origin.measure, origin.staffId, origin.position}].push_back(&origin);
  }

  // The entry at the change's place, in a voice `inVoice` accepts, with
  // these pitches (in this order, or in any when `anyOrder`); the only such
  // entry there when none has them.
  template <typename VoiceTest>
  const EntryOrigin* Find(const EntryChange& change, const std::vector<std::string>& pitches, bool anyOrder,
                          VoiceTest inVoice) const {
    const auto found = entries_.find({change.measure, change.staffId, change.position});
    if (found == entries_.end()) return nullptr;
    const std::vector<std::string> wanted = anyOrder ? Sorted(pitches) : pitches;
    std::vector<const EntryOrigin*> candidates;
    for (const EntryOrigin* origin : found->second) {
      if (!inVoice(score_.VoiceRead(origin->staffId, origin->measure, origin->layer))) continue;
      const std::vector<std::string> has = PitchesOf(*origin);
      if ((anyOrder ? Sorted(has) : has) == wanted) return origin;
      candidates.push_back(origin);
    }
    return candidates.size() == 1 ? candidates.front() : nullptr;
  }

 private:
  const ImportedScore& score_;
  std::map<Place, std::vector<const EntryOrigin*>> entries_;
};

// The elements at the places; a rest is its one element.
std::vector<pugi::xml_node> Elements(const EntryOrigin& origin, const std::vector<std::size_t>& places) {
  if (origin.notes.empty()) return {origin.first};
  std::vector<pugi::xml_node> elements;
  for (std::size_t place : places) {
    if (place < origin.notes.size()) elements.push_back(origin.notes[place]);
  }
  return elements;
}

}  // namespace

ChangedPlaces ChangedNotes(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  ChangedPlaces places;
  if (before.size() == after.size()) {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i] != after[i]) {
        places.before.push_back(i);
        places.after.push_back(i);
      }
    }
  } else {
    places.before = Missing(before, after);
    places.after = Missing(after, before);
  }
  if (places.before.empty() && places.after.empty()) return {All(before.size()), All(after.size())};
  return places;
}

std::vector<MarkedChange> MarkChanges(const ImportedScore& input, const ImportedScore& output,
                                      const std::vector<EntryChange>& changes) {
  const EntryIndex read(input), written(output);
  std::vector<MarkedChange> marked;
  marked.reserve(changes.size());
  for (const EntryChange& change : changes) {
    MarkedChange& mark = marked.emplace_back();
    mark.change = &change;
    // A voice written into the score can take another layer when it is
    // read back: the written entry is found by its voice instead. A layer
    // that held no voice in the measure got a voice the measure did not have.
    if (change.staffId < 1 || change.staffId > static_cast<int>(input.staves.size())) continue;
    const std::string& voice = input.VoiceRead(change.staffId, change.measure, change.layer);
    const auto inputVoices = [&](const std::string& name) { return !voice.empty() && name == voice; };
    const auto outputVoices = [&](const std::string& name) {
      if (!voice.empty()) return name == voice;
      for (int layer = 0; layer < kDefaultMaxLayers; ++layer) {
        if (name == input.VoiceRead(change.staffId, change.measure, layer)) return false;
      }
      return true;
    };
    const EntryOrigin* before = change.kind == EntryChange::Kind::kAdded
                                    ? nullptr
                                    : read.Find(change, PitchNames(change.before), false, inputVoices);
    const EntryOrigin* after = change.kind == EntryChange::Kind::kRemoved
                                   ? nullptr
                                   : written.Find(change, PitchNames(change.after), true, outputVoices);
    const ChangedPlaces places = ChangedNotes(before ? PitchesOf(*before) : std::vector<std::string>{},
                                              after ? PitchesOf(*after) : std::vector<std::string>{});
    if (before != nullptr) mark.before = Elements(*before, places.before);
    if (after != nullptr) mark.after = Elements(*after, places.after);
  }
  return marked;
}

}  // namespace host::report
