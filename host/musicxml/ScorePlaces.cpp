/*
 * Turns a musician's names for places into what the host counts, and back for messages: measure
 * text becomes indexes, "M:B" becomes a measure part and EDU position, and part or staff lists
 * become ascending staff slots. Measure lookups go through PrintedMeasure and SameNumber, and
 * EndOfRun widens a hit to its whole run of equally numbered measures. Beat arithmetic uses the
 * measure's time signature together with BeatOrigin, which shifts a score-opening pickup and the
 * later parts of a split measure. Lists are cut at commas, matched by part id or name, then sorted
 * and deduplicated. Every bad input ends in Fail, naming the option.
 */
#include "host/musicxml/ScorePlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "host/musicxml/ScoreNumbers.h"

namespace host::musicxml {
namespace {

// A number of digits only, within int64; nothing otherwise.
std::optional<std::int64_t> Digits(std::string_view text) {
  // Signs, spaces and empty text give nothing, so stoll never throws; fifteen digits at most keep
  // it within range.
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stoll(std::string(text));
}

// A printed number as a number, when it is one ("-1" too).
std::optional<std::int64_t> NumericNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  // A lone "-" leaves empty text and "--3" leaves "-3", so both give nothing.
  const auto value = Digits(negative ? text.substr(1) : text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// Appended piece by piece: the 32-bit compiler's overlap check misreads a
// literal joined to a string.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

// Whether a measure's printed number is the one given: numbers as
// numbers ("03" is 3), anything else as written.
bool SameNumber(const std::string& printed, std::string_view given) {
  const auto a = NumericNumber(printed), b = NumericNumber(given);
  // Numeric comparison applies only when both sides are numeric: "03" matches "3", while "12a"
  // must match "12a" exactly.
  return a && b ? *a == *b : printed == given;
}

// The first measure numbered `number` from `from` on; 0 for none.
int FirstNumbered(const ImportedScore& score, std::string_view number, int from = 1) {
  // `from` lets a range look for its end only at or after its start.
  for (int m = from; m <= static_cast<int>(score.measures.size()); ++m) {
    if (SameNumber(PrintedMeasure(score, m), number)) return m;
  }
  return 0;
}

// The numbers the score has nearest to one it lacks: the numeric ones on
// either side of a number, or the first and last of the score otherwise.
std::string Nearest(const ImportedScore& score, std::string_view number) {
  const int count = static_cast<int>(score.measures.size());
  if (count == 0) return "the score has no measures";
  // When the number asked for is not numeric, below and above stay empty and the message falls
  // back to the first and last printed numbers. With printed numbers 1 to 10 and 12, asking for 11
  // gives "nearest: 10, 12". Printed numbers that are not numeric are skipped.
  const auto wanted = NumericNumber(number);
  std::optional<std::int64_t> below, above;
  if (wanted) {
    for (int m = 1; m <= count; ++m) {
      const auto value = NumericNumber(PrintedMeasure(score, m));
      if (!value) continue;
      if (*value < *wanted && (!below || *value > *below)) below = value;
      if (*value > *wanted && (!above || *value < *above)) above = value;
    }
  }
  if (below || above) {
    std::string text = "nearest: ";
    if (below) text += std::to_string(*below);
    if (below && above) text += ", ";
    if (above) text += std::to_string(*above);
    return text;
  }
  return "the score's measures are numbered " + PrintedMeasure(score, 1) + " to " +
         PrintedMeasure(score, count);
}

[[noreturn]] void NoSuchMeasure(const ImportedScore& score, std::string_view number,
                                const std::string& option) {
  Fail(option, "no measure is numbered " + Quoted(number) + " (" + Nearest(score, number) + ")");
}

// The last measure of the run numbered like `first`.
int EndOfRun(const ImportedScore& score, int first) {
  const std::string number = PrintedMeasure(score, first);
  int last = first;
  while (last < static_cast<int>(score.measures.size()) && PrintedMeasure(score, last + 1) == number) ++last;
  return last;
}

// How far the measure's music reaches, in EDU.
std::int64_t Filled(const ImportedScore& score, int measure) {
  // `filled` is rounded to the nearest whole EDU.
  return static_cast<std::int64_t>(
      std::llround(score.measures[static_cast<std::size_t>(measure - 1)].filled));
}

// Where beat 1 lies before the measure's start, in EDU: a pickup that opens
// the score begins late in its time signature, and the later parts of a
// measure split in two (numbered alike) go on where the earlier ones end.
std::int64_t BeatOrigin(const ImportedScore& score, int measure) {
  if (measure < 1 || measure > static_cast<int>(score.measures.size())) return 0;
  // The origins of a split measure add up: if measures 5 and 6 are both printed "12" and measure 5
  // has origin 0 and fills 960, measure 6 starts counting at 960.
  if (measure > 1 && PrintedMeasure(score, measure - 1) == PrintedMeasure(score, measure))
    return BeatOrigin(score, measure - 1) + Filled(score, measure - 1);
  // Only measure 1 can be an opening pickup; any other measure starts at beat 1.
  if (measure != 1) return 0;
  const std::int64_t filled = Filled(score, 1), full = score.measures.front().time.measureEdu;
  // For a 4/4 measure of 4096 EDU that fills 1024, the origin is 3072, so its start is beat 4. An
  // empty or full first measure has origin 0.
  return filled > 0 && filled < full ? full - filled : 0;
}

// A beat as written: a whole number, a decimal or a fraction, as num/den.
std::optional<std::pair<std::int64_t, std::int64_t>> BeatValue(std::string_view text) {
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const auto num = Digits(text.substr(0, slash)), den = Digits(text.substr(slash + 1));
    // "5/2" gives {5, 2}. A zero denominator, one above 100000, or a signed part is rejected.
    if (!num || !den || *den == 0 || *den > 100000) return std::nullopt;
    return std::pair{*num, *den};
  }
  const std::size_t point = text.find('.');
  const auto whole = Digits(text.substr(0, point));
  if (point == std::string_view::npos) {
    if (!whole) return std::nullopt;
    return std::pair{*whole, std::int64_t{1}};
  }
  const std::string_view decimals = text.substr(point + 1);
  const auto fraction = Digits(decimals);
  // "2.5" gives whole 2, fraction 5 and scale 10, so {25, 10}. ".5", "2." and more than six
  // decimals are rejected.
  if (!whole || !fraction || decimals.size() > 6) return std::nullopt;
  std::int64_t scale = 1;
  for (std::size_t i = 0; i < decimals.size(); ++i) scale *= 10;
  return std::pair{*whole * scale + *fraction, scale};
}

std::vector<std::string_view> Items(std::string_view list) {
  std::vector<std::string_view> items;
  // Using `<=` yields an item after a trailing comma, so "a," gives {"a", ""}, and empty text
  // gives one empty item.
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    items.push_back(Trimmed(list.substr(at, comma - at)));
    at = comma + 1;
  }
  return items;
}

// The slots of the parts whose id or name is `name`.
std::vector<int> SlotsNamed(const ImportedScore& score, std::string_view name) {
  std::vector<int> slots;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const StaffOrigin& staff = score.staves[s];
    // An empty part name never matches, so only an id can match empty text.
    if (staff.partId == name || (!staff.partName.empty() && staff.partName == name))
      slots.push_back(static_cast<int>(s) + 1);
  }
  return slots;
}

[[noreturn]] void NoSuchPart(const ImportedScore& score, std::string_view name, const std::string& option) {
  std::string parts;
  int last = -1;
  for (const StaffOrigin& staff : score.staves) {
    // Consecutive staves of one part are listed once.
    if (staff.part == last) continue;
    last = staff.part;
    parts += (parts.empty() ? "" : ", ") + staff.partId;
    if (!staff.partName.empty() && staff.partName != staff.partId) parts += " " + Quoted(staff.partName);
  }
  Fail(option, "no part is named " + Quoted(name) + " (the parts: " + parts + ")");
}

std::vector<int> Sorted(std::vector<int> slots) {
  std::sort(slots.begin(), slots.end());
  // Duplicates from overlapping names or ranges are dropped after sorting.
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  return slots;
}

}  // namespace

std::string PrintedMeasure(const ImportedScore& score, int measure) {
  // A measure outside the score, or one with no number, is shown as its index.
  if (measure < 1 || measure > static_cast<int>(score.measures.size())) return std::to_string(measure);
  const std::string& number = score.measures[static_cast<std::size_t>(measure - 1)].number;
  return number.empty() ? std::to_string(measure) : number;
}

std::string MeasureLabel(const ImportedScore& score, int measure) {
  const std::string number = PrintedMeasure(score, measure);
  // The index is added only where the printed number differs from it, as in "0 (index 1)".
  return number == std::to_string(measure) ? number : number + " (index " + std::to_string(measure) + ")";
}

std::pair<int, int> MeasuresByNumber(const ImportedScore& score, std::string_view text,
                                     const std::string& option) {
  text = Trimmed(text);
  // The whole text is tried first, so a printed number that contains a hyphen names itself before
  // any split.
  if (const int measure = FirstNumbered(score, text)) return {measure, EndOfRun(score, measure)};
  std::string_view unknown = text;
  // Each hyphen is tried as the split point in turn. `unknown` keeps the last side not found, so
  // the error names it.
  for (std::size_t dash = text.find('-'); dash != std::string_view::npos; dash = text.find('-', dash + 1)) {
    const std::string_view from = Trimmed(text.substr(0, dash)), to = Trimmed(text.substr(dash + 1));
    const int first = FirstNumbered(score, from);
    if (first == 0) {
      unknown = from;
      continue;
    }
    // The run of B that first follows A.
    if (const int last = FirstNumbered(score, to, first)) return {first, EndOfRun(score, last)};
    // The end exists only before the start, so the range runs backwards.
    if (FirstNumbered(score, to) != 0) {
      Fail(option,
           "measure " + Quoted(to) + " comes before measure " + Quoted(from) + ", got " + std::string(text));
    }
    unknown = to;
  }
  // No whole match and no split worked.
  NoSuchMeasure(score, unknown, option);
}

BeatPlace PlaceOfBeat(const ImportedScore& score, std::string_view text, const std::string& option) {
  // The last colon splits the text, so a printed number that contains a colon stays whole.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos)
    Fail(option, "expected MEASURE:BEAT such as 3:2.5, got " + std::string(text));
  const std::string_view number = Trimmed(text.substr(0, colon));
  const int measure = FirstNumbered(score, number);
  if (measure == 0) NoSuchMeasure(score, number, option);
  const auto beat = BeatValue(Trimmed(text.substr(colon + 1)));
  // A pair with numerator below denominator is a beat below 1.
  if (!beat || beat->first < beat->second)
    Fail(option,
         "expected a beat from 1 (such as 2, 2.5 or 5/2), got " + std::string(text.substr(colon + 1)));
  const TimeSignature& time = score.measures[static_cast<std::size_t>(measure - 1)].time;
  // EDU from beat 1, exact for any beat a tuplet of the beat can reach.
  const double offset = static_cast<double>(beat->first - beat->second) * static_cast<double>(time.beatEdu) /
                        static_cast<double>(beat->second);
  const double beats = static_cast<double>(time.measureEdu) / static_cast<double>(time.beatEdu);
  // In 6/8, with an eighth note of 512 EDU and a measure of 3072, beat "2.5" is {25, 10}, so the
  // offset is 15 × 512 / 10 = 768 EDU. An offset of 3072 or more is past the measure.
  if (offset >= static_cast<double>(time.measureEdu)) {
    Fail(option, "beat " + std::string(text.substr(colon + 1)) + " is past measure " + std::string(number) +
                     ", which has " + BeatText(beats) + " beats in " + time.text);
  }
  // In a measure split in two, the part the beat falls in.
  int part = measure;
  // The part advances while the offset reaches the end of the current part's music, that is, its
  // origin plus filled.
  const int last = EndOfRun(score, measure);
  while (part < last && offset >= static_cast<double>(BeatOrigin(score, part) + Filled(score, part))) ++part;
  // In the pickup above, with origin 3072, beat 4 (offset 3072) gives position 0, and beat 2
  // (offset 1024) gives −2048, which fails.
  const double position = offset - static_cast<double>(BeatOrigin(score, part));
  if (position < 0) {
    Fail(option, "beat " + std::string(text.substr(colon + 1)) + " is before pickup measure " +
                     std::string(number) + " begins (beat " + BeatText(BeatAt(score, measure, 0)) + " in " +
                     time.text + ")");
  }
  // Positions are rounded to the nearest EDU.
  return {part, static_cast<std::int32_t>(std::llround(position))};
}

double BeatAt(const ImportedScore& score, int measure, std::int32_t position) {
  if (measure < 1 || measure > static_cast<int>(score.measures.size())) return 1;
  const TimeSignature& time = score.measures[static_cast<std::size_t>(measure - 1)].time;
  // This inverts PlaceOfBeat: position 0 of that pickup gives 1 + 3072 / 1024 = 4.
  return 1 + static_cast<double>(position + BeatOrigin(score, measure)) / static_cast<double>(time.beatEdu);
}

std::string BeatText(double beat) {
  char text[32];
  // Three decimals, then trailing zeros and a bare point are cut: 2.500 becomes "2.5", 3.000
  // becomes "3", and 4/3 becomes "1.333".
  std::snprintf(text, sizeof text, "%.3f", beat);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

const std::string& PartLabel(const StaffOrigin& staff) {
  return staff.partName.empty() ? staff.partId : staff.partName;
}

std::vector<int> SlotsOfParts(const ImportedScore& score, std::string_view list, const std::string& option) {
  std::vector<int> slots;
  for (const std::string_view name : Items(list)) {
    const std::vector<int> named = SlotsNamed(score, name);
    if (named.empty()) NoSuchPart(score, name, option);
    slots.insert(slots.end(), named.begin(), named.end());
  }
  // A name that matches several parts adds the slots of all of them.
  return Sorted(std::move(slots));
}

std::vector<int> SlotsOfStaves(const ImportedScore& score, std::string_view list, const std::string& option) {
  const auto count = static_cast<std::int64_t>(score.staves.size());
  std::vector<int> slots;
  for (const std::string_view item : Items(list)) {
    // The last colon splits PART:N, so a part name that contains a colon still works.
    if (const std::size_t colon = item.rfind(':'); colon != std::string_view::npos) {
      const std::string_view part = Trimmed(item.substr(0, colon));
      const std::vector<int> named = SlotsNamed(score, part);
      if (named.empty()) NoSuchPart(score, part, option);
      const auto staff = Digits(Trimmed(item.substr(colon + 1)));
      // N is bounded by the count of slots matching the name, which for a single part is its count
      // of staves.
      if (!staff || *staff < 1 || *staff > static_cast<std::int64_t>(named.size())) {
        Fail(option, "part " + Quoted(part) + " has staves 1 to " + std::to_string(named.size()) + ", got " +
                         std::string(item));
      }
      // A name several parts share: that staff of each.
      for (const int slot : named) {
        if (score.staves[static_cast<std::size_t>(slot - 1)].number == *staff) slots.push_back(slot);
      }
      continue;
    }
    // "4" alone makes the last slot equal the first; "3-5" gives 3, 4 and 5. Slots must lie within
    // the staves of the score.
    const std::size_t dash = item.find('-');
    const auto first = Digits(Trimmed(item.substr(0, dash)));
    const auto last = dash == std::string_view::npos ? first : Digits(Trimmed(item.substr(dash + 1)));
    if (!first || !last || *first < 1 || *first > *last || *last > count) {
      Fail(option, "expected slots A-B with 1 <= A <= B <= " + std::to_string(count) + ", or PART:N, got " +
                       std::string(item));
    }
    for (std::int64_t slot = *first; slot <= *last; ++slot) slots.push_back(static_cast<int>(slot));
  }
  return Sorted(std::move(slots));
}

// The input must be ascending, as Sorted leaves it: {3, 4, 5, 7} gives {3-5, 7-7}.
std::vector<std::pair<int, int>> SlotRuns(const std::vector<int>& slots) {
  std::vector<std::pair<int, int>> runs;
  for (const int slot : slots) {
    if (!runs.empty() && runs.back().second + 1 == slot) {
      runs.back().second = slot;
    } else {
      runs.emplace_back(slot, slot);
    }
  }
  return runs;
}

}  // namespace host::musicxml
