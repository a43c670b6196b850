/*
 * Reads page layout from a MusicXML score's <defaults> into the host's page-format preferences,
 * and lists the words of preference records for display. A Converter turns MusicXML tenths into
 * hundredths of a millimeter, using the score's <scaling> or, without it, 7 mm per 40 tenths.
 * PageFormatOf fills a PageFormat field by field; a field whose element is missing or not a number
 * keeps PageFormat's own value. StoreScorePreferences hands the result to StorePreferenceRecords.
 * PreferenceWords decodes a record body as little-endian 16-bit words, names those listed in
 * kPageFormatWords and joins wide ones into 32-bit values.
 */
#include "host/musicxml/PreferenceRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

#include "interface/PreferenceRecords.h"

namespace host::musicxml {
namespace {

using quavix::prefs::OtherTag;

// Without <scaling>: 40 tenths, a staff's height, are 7 mm.
constexpr double kDefaultMillimetersPerTenth = 7.0 / 40.0;
// Host units are hundredths of a millimeter.
constexpr double kUnitsPerMillimeter = 100.0;
constexpr double kTenthsPerStaff = 40.0;

// The element's text as a finite number; false when it is missing or not one.
bool NumberIn(const pugi::xml_node& element, double& value) {
  // A missing child is an empty node, so an absent element reads as no number.
  if (element.empty()) return false;
  const char* text = element.child_value();
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text == '\0') return false;
  char* end = nullptr;
  // Text after the number other than whitespace is refused, so "12mm" fails. "inf" and "nan" parse
  // but fail the finiteness test.
  const double parsed = std::strtod(text, &end);
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

class Converter {
 public:
  explicit Converter(const pugi::xml_node& defaults) {
    double millimeters = 0;
    double tenths = 0;
    const pugi::xml_node scaling = defaults.child("scaling");
    // The score's scale applies only when both numbers are positive: millimeters 7 and tenths 40
    // give 0.175 mm per tenth, the default.
    if (NumberIn(scaling.child("millimeters"), millimeters) && NumberIn(scaling.child("tenths"), tenths) &&
        millimeters > 0 && tenths > 0) {
      millimetersPerTenth_ = millimeters / tenths;
    }
  }

  std::int32_t Units(double tenths) const {
    // Rounded to the nearest unit, then clamped so a huge value cannot overflow the cast. With the
    // default scale, 40 tenths give 40 × 0.175 × 100 = 700.
    const double units = std::round(tenths * millimetersPerTenth_ * kUnitsPerMillimeter);
    return static_cast<std::int32_t>(std::clamp<double>(units, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
  }

  // Sets `field` from the element's tenths, when it holds a number (a
  // positive one where `positive`).
  void Read(const pugi::xml_node& element, std::int32_t& field, bool positive = false) const {
    double tenths = 0;
    // A missing or non-numeric element leaves the field as it was; `positive` also rejects zero
    // and negative sizes.
    if (NumberIn(element, tenths) && (!positive || tenths > 0)) field = Units(tenths);
  }

 private:
  double millimetersPerTenth_ = kDefaultMillimetersPerTenth;
};

void ReadMargins(const Converter& convert, const pugi::xml_node& margins, std::int32_t& top,
                 std::int32_t& left, std::int32_t& bottom, std::int32_t& right) {
  convert.Read(margins.child("top-margin"), top);
  convert.Read(margins.child("left-margin"), left);
  convert.Read(margins.child("bottom-margin"), bottom);
  convert.Read(margins.child("right-margin"), right);
}

bool KeepsPreferences(std::uint32_t tag) {
  return std::any_of(std::begin(kPreferenceRecords), std::end(kPreferenceRecords),
                     [&](const PreferenceRecordKey& kept) { return OtherTag(kept.c, kept.d) == tag; });
}

}  // namespace

PageFormat PageFormatOf(const pugi::xml_node& score) {
  PageFormat format;
  const pugi::xml_node defaults = score.child("defaults");
  const Converter convert(defaults);
  // Always one staff of 40 tenths: 700 units under the default scale.
  format.staffHeight = convert.Units(kTenthsPerStaff);

  const pugi::xml_node page = defaults.child("page-layout");
  convert.Read(page.child("page-height"), format.pageHeight, true);
  convert.Read(page.child("page-width"), format.pageWidth, true);
  // Odd, both or untyped margins set the odd fields, and even, both or untyped set the even ones.
  // A later page-margins element overwrites an earlier one.
  for (const pugi::xml_node& margins : page.children("page-margins")) {
    const std::string type = margins.attribute("type").value();
    if (type == "odd" || type == "both" || type.empty()) {
      ReadMargins(convert, margins, format.topMargin, format.leftMargin, format.bottomMargin,
                  format.rightMargin);
    }
    if (type == "even" || type == "both" || type.empty()) {
      ReadMargins(convert, margins, format.evenTopMargin, format.evenLeftMargin, format.evenBottomMargin,
                  format.evenRightMargin);
    }
    // Only an explicit "even" marks the even margins as separate; nothing clears the mark.
    if (type == "even") format.evenMarginsOwn = 1;
  }

  const pugi::xml_node system = defaults.child("system-layout");
  convert.Read(system.child("system-margins").child("left-margin"), format.systemLeftMargin);
  convert.Read(system.child("system-margins").child("right-margin"), format.systemRightMargin);
  convert.Read(system.child("system-distance"), format.systemDistance);
  convert.Read(system.child("top-system-distance"), format.topSystemDistance);

  // Only the first staff-layout holding a staff-distance is used. If its text is not a number, the
  // field stays unchanged and later layouts are not tried.
  for (const pugi::xml_node& staff : defaults.children("staff-layout")) {
    if (!staff.child("staff-distance")) continue;
    convert.Read(staff.child("staff-distance"), format.staffDistance);
    break;
  }
  return format;
}

void StoreScorePreferences(const pugi::xml_node& score, RecordStore& store) {
  StorePreferenceRecords(store, PageFormatOf(score));
}

std::vector<std::pair<std::string, long>> PreferenceWords(std::uint32_t tag, const std::string& body) {
  std::vector<std::pair<std::string, long>> fields;
  // A tag that is not among kPreferenceRecords gives an empty list.
  if (!KeepsPreferences(tag)) return fields;
  // Word w is bytes 2w (low) and 2w+1 (high); a word past the body reads as 0. For example, bytes
  // 0x34 0x12 give 0x1234.
  auto word = [&](int w) -> std::uint16_t {
    const auto at = static_cast<std::size_t>(2 * w);
    if (at + 1 >= body.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(body[at]) |
                                      (static_cast<unsigned char>(body[at + 1]) << 8));
  };
  // Only whole words inside the body, and no more than kOtherWords of them, are listed.
  for (int w = 0; w < quavix::prefs::kOtherWords && static_cast<std::size_t>(2 * w + 1) < body.size(); ++w) {
    const auto named = std::find_if(std::begin(kPageFormatWords), std::end(kPageFormatWords),
                                    [&](const PageFormatWord& placement) {
                                      return OtherTag(placement.c, placement.d) == tag && placement.word == w;
                                    });
    if (named == std::end(kPageFormatWords)) {
      // Unnamed words are shown as signed 16-bit values.
      fields.emplace_back("word " + std::to_string(w), static_cast<std::int16_t>(word(w)));
    } else if (named->wide) {
      // Word w is the high half and w+1 the low half: 0x0001 then 0x86A0 give 100000. The
      // increment skips the low word.
      fields.emplace_back(named->name,
                          static_cast<std::int32_t>((std::uint32_t{word(w)} << 16) | word(w + 1)));
      ++w;
    } else {
      fields.emplace_back(named->name, static_cast<std::int16_t>(word(w)));
    }
  }
  return fields;
}

const std::vector<std::uint32_t>& PreferenceTags() {
  // Built once on first use, in kPreferenceRecords order, each tag kept once.
  static const std::vector<std::uint32_t> kTags = [] {
    std::vector<std::uint32_t> tags;
    for (const PreferenceRecordKey& record : kPreferenceRecords) {
      const std::uint32_t tag = quavix::prefs::OtherTag(record.c, record.d);
      if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
    }
    return tags;
  }();
  return kTags;
}

}  // namespace host::musicxml
