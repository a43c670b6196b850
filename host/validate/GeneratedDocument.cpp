/*
 * Builds a score document from a seed: staff IDs with gaps, a measure count, a layer count with
 * some layers hidden, then entries for every measure, staff and layer cell, tallied into a text
 * description. It also makes regions of several kinds over a given document, describes a region in
 * words, and decides whether a point lies in a region. Every choice is a draw from one Random in a
 * fixed order. Adding, removing or reordering a draw changes everything drawn after it, and so
 * changes the document for every seed.
 */
#include "host/validate/GeneratedDocument.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/document/DocumentBuilder.h"
#include "host/validate/Random.h"

namespace host::validate {
namespace {

// Entry numbers given to some entries of an odd document: far above the
// ones the host hands out, and sparse.
constexpr std::uint32_t kFarEntryNumber = 0x40000000u;

// fewestNotes starts one above the largest chord so the first chord lowers it. A mostNotes of 0
// means no chord was made at all.
struct Tally {
  int entries = 0, rests = 0, emptyFrames = 0, tuplets = 0;
  int fewestNotes = quavix::kMaxNotesPerEntry + 1, mostNotes = 0;
};

// {2, 3, 7} gives "2, 3 and 7", {5} gives "5", and an empty list gives an empty string.
std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[i]);
  }
  return text;
}

template <typename T>
void Shuffle(std::vector<T>& items, Random& random) {
  // Walking from the back, each position i is swapped with an index drawn by Below(i + 1), so the
  // result depends only on the seed.
  for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) std::swap(items[i], items[random.Below(i + 1)]);
}

EXENTRY MakeEntry(Random& random, const DocumentOptions& options, std::int32_t position, std::int32_t duration,
                  std::uint32_t& farNumber, Tally& tally) {
  EXENTRY entry{};
  entry.position = position;
  entry.duration = duration;
  // One counter serves the whole document and rises by 977 on each use, so the first odd entry
  // gets kFarEntryNumber + 977 and numbers never repeat.
  if (options.oddRecords && random.Percent(30)) entry.entryNumber = farNumber += 977;
  ++tally.entries;
  // The zeroed entry is returned as a rest, with noteCount and flags both 0.
  if (random.Percent(20)) {
    ++tally.rests;
    return entry;
  }
  // Four notes 35% of the time; otherwise a draw from 1 to kMaxNotesPerEntry.
  int count = random.Percent(35) ? 4 : random.Between(1, quavix::kMaxNotesPerEntry);
  if (options.oddRecords && random.Percent(25)) count = quavix::kMaxNotesPerEntry;
  tally.fewestNotes = std::min(tally.fewestNotes, count);
  tally.mostNotes = std::max(tally.mostNotes, count);

  std::vector<EXNOTE> notes(static_cast<std::size_t>(count));
  // Displacements start between -8 and 6 and rise by 1 to 3 per note, so the notes are in strictly
  // rising pitch order before any shuffle. For example, a start of -2 with steps 2 and 1 gives -2,
  // 0, 1.
  int displacement = random.Between(-8, 6);
  for (int i = 0; i < count; ++i) {
    EXNOTE& note = notes[static_cast<std::size_t>(i)];
    note.displacement = static_cast<std::int16_t>(displacement);
    // 0 for 80% of notes; otherwise +1 or -1, half each.
    note.raiseLower = static_cast<std::int16_t>(random.Percent(80) ? 0 : random.Percent(50) ? 1 : -1);
    note.noteId = static_cast<std::int16_t>(i + 1);
    displacement += random.Between(1, 3);
  }
  if (options.oddRecords) {
    // Out of pitch order, with IDs that skip: both are the host's to choose.
    std::vector<int> ids(31);
    // The first count IDs of a shuffled 1 to 31 are distinct and usually skip numbers. This needs
    // kMaxNotesPerEntry to be no more than 31.
    for (int i = 0; i < 31; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
    Shuffle(ids, random);
    for (int i = 0; i < count; ++i) notes[static_cast<std::size_t>(i)].noteId = static_cast<std::int16_t>(ids[static_cast<std::size_t>(i)]);
    // The notes are shuffled apart from the IDs, so neither pitch order nor ID order holds.
    Shuffle(notes, random);
  }
  entry.flags = quavix::entryflag::kNoteEntry;
  entry.noteCount = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    entry.notes[i] = notes[static_cast<std::size_t>(i)];
    // Flags are derived from each note's final ID, after any shuffle.
    entry.notes[i].flags = quavix::NoteIdBits(entry.notes[i].noteId);
  }
  return entry;
}

// One layer of one cell: entries in time order over the measure, some in
// tuplets, the measure sometimes left unfilled.
void FillCell(Document& document, Random& random, const DocumentOptions& options, int staffId, int measure,
              int layer, std::uint32_t& farNumber, Tally& tally) {
  // A cell is left empty 15% of the time on layer 0, 50% on the other usual layers and 80% on
  // layers beyond kDefaultMaxLayers.
  const int emptyChance = layer == 0 ? 15 : layer < kDefaultMaxLayers ? 50 : 80;
  if (random.Percent(emptyChance)) {
    ++tally.emptyFrames;
    return;
  }
  int index = 0;
  std::int32_t position = 0;
  // The first entry is always made. After it, each step has an 8% chance of leaving the rest of
  // the measure unfilled.
  while (position < kMeasureLength && !(index > 0 && random.Percent(8))) {
    const std::int32_t remaining = kMeasureLength - position;
    if (remaining >= 1024 && random.Percent(15)) {
      // Three in the time of two: a quarter or a half note's span.
      const std::int32_t span = remaining >= 2048 && random.Percent(50) ? 2048 : 1024;
      const std::int32_t third = span / 3;
      const std::int32_t durations[] = {third, third, span - 2 * third};
      EXTUPLET tuplet{};
      // entryIndex is the cell index of the tuplet's first entry. The words hold 3 in the time of
      // 2 over the span.
      tuplet.entryIndex = static_cast<std::int16_t>(index);
      tuplet.definition.words[0] = 3;
      tuplet.definition.words[1] = 2;
      tuplet.definition.words[2] = static_cast<std::uint32_t>(span);
      for (int i = 0; i < 3; ++i) {
        EXENTRY entry = MakeEntry(random, options, position, durations[i], farNumber, tally);
        // Only the first of the three entries carries the tuplet flag.
        if (i == 0) entry.flags |= quavix::entryflag::kTuplet;
        document.AddEntry(staffId, measure, layer, entry);
        position += durations[i];
        ++index;
      }
      document.AddTuplet(staffId, measure, layer, tuplet);
      ++tally.tuplets;
      continue;
    }
    static constexpr std::int32_t kDurations[] = {256, 512, 1024, 2048};
    // The remaining length is always a multiple of 256, so halving ends at a duration that fits:
    // with 768 left, 2048 becomes 1024 and then 512.
    std::int32_t duration = kDurations[random.Below(4)];
    while (duration > remaining) duration /= 2;
    document.AddEntry(staffId, measure, layer, MakeEntry(random, options, position, duration, farNumber, tally));
    position += duration;
    ++index;
  }
}

}  // namespace

GeneratedDocument GenerateDocument(std::uint64_t seed, const DocumentOptions& options) {
  Random random(seed);
  GeneratedDocument result;
  Document& document = result.document;

  // Staff IDs rise with the slots, with gaps between them.
  std::vector<int> staves;
  // 2 to 4 staves. The first ID is 1 to 4, and each next one is 1 to 5 higher.
  const int staffCount = random.Between(2, 4);
  int id = random.Between(1, 4);
  bool gap = false;
  for (int slot = 1; slot <= staffCount; ++slot) {
    staves.push_back(id);
    const int step = random.Between(1, 5);
    // The step after the last staff is not counted, since it leads past the end.
    gap = gap || (step > 1 && slot < staffCount);
    id += step;
  }
  // This makes sure the IDs are never contiguous: 1, 2, 3 becomes 1, 2, 5.
  if (!gap) staves.back() += 2;
  document.SetStaves(staves);
  const int measures = random.Between(2, 5);
  document.SetMeasureCount(measures);
  // At least two layers, whatever the options ask for.
  const int layers = std::max(options.maxLayers, 2);
  document.SetMaxLayers(layers);

  // Layer 1 (as a user counts) stays shown; one or two of the next three
  // are hidden, and about a third of any beyond four.
  std::vector<int> hidden;
  // One or two of the 0-based layers 1 to 3 are picked. Layer 0 is never hidden, and a pick beyond
  // the layer count has no effect.
  std::vector<int> candidates = {1, 2, 3};
  Shuffle(candidates, random);
  candidates.resize(static_cast<std::size_t>(random.Between(1, 2)));
  for (int layer = 1; layer < layers; ++layer) {
    const bool hide = layer < kDefaultMaxLayers
                          ? std::find(candidates.begin(), candidates.end(), layer) != candidates.end()
                          : random.Percent(33);
    if (!hide) continue;
    document.SetLayerShown(layer, false);
    // Hidden layers are recorded counted from 1, as a user counts them.
    hidden.push_back(layer + 1);
  }

  Tally tally;
  // The counter starts fresh for each document and is shared across every cell, so entry numbers
  // keep rising through the document.
  std::uint32_t farNumber = kFarEntryNumber;
  // Cells are filled measure by measure, then staff, then layer. This order fixes which draws each
  // cell gets.
  for (int measure = 1; measure <= measures; ++measure) {
    for (int staffId : staves) {
      for (int layer = 0; layer < layers; ++layer) FillCell(document, random, options, staffId, measure, layer, farNumber, tally);
    }
  }

  std::string& text = result.description;
  text = "staves " + JoinNumbers(staves) + " in slots 1 to " + std::to_string(staffCount) + "; " +
         std::to_string(measures) + " measures; " + std::to_string(layers) + " layers, ";
  // Up to four hidden layers are listed by number; with more, only the count is given.
  if (hidden.size() <= 4) {
    text += hidden.size() == 1 ? "layer " : "layers ";
    text += JoinNumbers(hidden);
    text += " hidden";
  } else {
    text += std::to_string(hidden.size()) + " of them hidden";
  }
  text += "; " + std::to_string(tally.entries) + " entries (" + std::to_string(tally.rests) + " rests";
  // A mostNotes above 0 means at least one chord exists, so fewestNotes has been lowered to a real
  // count.
  if (tally.mostNotes > 0) {
    text += ", chords of " + std::to_string(tally.fewestNotes) + " to " + std::to_string(tally.mostNotes) + " notes";
  }
  text += "), " + std::to_string(tally.emptyFrames) + " empty frames, " + std::to_string(tally.tuplets) + " tuplets";
  if (options.oddRecords) text += "; notes out of pitch order with sparse IDs, some entry numbers above 2^30";
  return result;
}

const char* RegionKindName(RegionKind kind) {
  switch (kind) {
    case RegionKind::kWhole: return "whole";
    case RegionKind::kPartial: return "partial";
    case RegionKind::kEmpty: return "empty";
    case RegionKind::kReversed: return "reversed";
    case RegionKind::kCell: return "cell";
  }
  return "?";
}

EREGION GenerateRegion(const Document& document, RegionKind kind, std::uint64_t seed) {
  Random random(seed);
  const int slots = document.StaffCount();
  const int measures = document.MeasureCount();
  // Multiples of 256 from 0 to 256 × lastBeat: 12 reaches 3072 and 15 reaches 3840.
  const auto onBeat = [&random](int lastBeat) { return 256 * random.Between(0, lastBeat); };
  EREGION region{};
  switch (kind) {
    case RegionKind::kWhole:
      region = document.WholeDocument();
      break;
    case RegionKind::kPartial: {
      // These are slot numbers from 1 to StaffCount, not staff IDs. Each end is drawn no lower
      // than its start.
      const int firstSlot = random.Between(1, slots), lastSlot = random.Between(firstSlot, slots);
      const int firstMeasure = random.Between(1, measures), lastMeasure = random.Between(firstMeasure, measures);
      std::int32_t start = onBeat(12), end = onBeat(15);
      // Only a single-measure region needs start ≤ end; across measures, the start position may
      // lie after the end position.
      if (firstMeasure == lastMeasure && start > end) std::swap(start, end);
      region = MakeRegion(firstSlot, firstMeasure, lastSlot, lastMeasure, start, end);
      break;
    }
    case RegionKind::kEmpty:
      // Half the time the zeroed region is kept as is.
      if (random.Percent(50)) break;  // the zero record: no staves, no measures
      {
        // One point of one measure, where no entry starts: entries start on
        // multiples of 256 and at thirds of 1024 and 2048 from them.
        const int slot = random.Between(1, slots), measure = random.Between(1, measures);
        const std::int32_t point = onBeat(15) + 1;
        region = MakeRegion(slot, measure, slot, measure, point, point);
      }
      break;
    case RegionKind::kReversed: {
      region = document.WholeDocument();
      // 0 reverses the slots and 1 the measures; anything else, or a document with one slot or one
      // measure, reverses the positions instead.
      const int way = random.Below(3);
      if (way == 0 && slots > 1) {
        const int later = random.Between(2, slots);
        region.startSlot = static_cast<std::int16_t>(later);
        region.endSlot = static_cast<std::int16_t>(random.Between(1, later - 1));
      } else if (way == 1 && measures > 1) {
        const int later = random.Between(2, measures);
        region.startMeasure = static_cast<std::int16_t>(later);
        region.endMeasure = static_cast<std::int16_t>(random.Between(1, later - 1));
      } else {
        const int measure = random.Between(1, measures);
        region.startMeasure = region.endMeasure = static_cast<std::int16_t>(measure);
        // The start is 512 to 3840 and the end is 256 or 512 before it, so the end is never
        // negative: 512 - 512 = 0.
        region.startPosition = 256 * random.Between(2, 15);
        region.endPosition = region.startPosition - 256 * random.Between(1, 2);
      }
      break;
    }
    case RegionKind::kCell: {
      // The start is 0 to 2048 and the end up to 1792 later, at most 3840, so both lie inside the
      // measure and end ≥ start.
      std::int32_t start = onBeat(8), end = start + onBeat(7);
      region = MakeRegion(slots, measures, slots, measures, start, end);
      break;
    }
  }
  return region;
}

std::string DescribeRegion(const EREGION& region) {
  const auto position = [](std::int32_t value) {
    return value == quavix::kEndOfMeasure ? std::string("the end") : "position " + std::to_string(value);
  };
  // The zero record is recognised only when all six fields are 0.
  if (region.startSlot == 0 && region.endSlot == 0 && region.startMeasure == 0 && region.endMeasure == 0 &&
      region.startPosition == 0 && region.endPosition == 0) {
    return "the zero record (no staves, no measures)";
  }
  std::string text = "slots " + std::to_string(region.startSlot) + " to " + std::to_string(region.endSlot) +
                     ", measures " + std::to_string(region.startMeasure) + " to " +
                     std::to_string(region.endMeasure) + ", from " + position(region.startPosition) +
                     " of measure " + std::to_string(region.startMeasure) + " to " + position(region.endPosition) +
                     " of measure " + std::to_string(region.endMeasure);
  // A region counts as reversed if its slots or measures run backwards, or, within a single
  // measure, its positions do.
  if (region.startSlot > region.endSlot || region.startMeasure > region.endMeasure ||
      (region.startMeasure == region.endMeasure && region.startPosition > region.endPosition)) {
    text += " (reversed)";
  }
  return text;
}

// Both ends are inclusive. With measure 2 from 512 to 1024, position 1024 is inside and 1025 is
// not. A zero record holds nothing, because no slot number is ≤ 0.
bool InRegion(const EREGION& region, int slot, int measure, std::int32_t position) {
  if (slot < region.startSlot || slot > region.endSlot) return false;
  if (measure < region.startMeasure || measure > region.endMeasure) return false;
  if (measure == region.startMeasure && position < region.startPosition) return false;
  if (measure == region.endMeasure && position > region.endPosition) return false;
  return true;
}

}  // namespace host::validate
