/*
 * Turns a command's changes to a score's markings into text edits on the MusicXML source held by
 * the Patcher. WriteMarkingChanges first compares the records as read with the document's records
 * now, and throws on the first change MusicXML cannot hold. It then pairs each entry's
 * articulation mask before and after, and ArticulationEditor removes or adds elements on the
 * entry's note elements. Last, the changed texts of expression definitions are written into their
 * <words> or <dynamics>. The editor takes the spans the note edits replaced when it is built, so
 * those edits must already be in the patcher. Each writer adds one summary line per change it
 * writes.
 */
#include "host/musicxml/MarkingWriter.h"

#include "host/musicxml/PreferenceRecords.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/support/Escape.h"
#include "host/support/Utf8.h"
#include "interface/RecordTags.h"

namespace host::musicxml {
namespace {

// Articulation kinds as bits: definition d is bit d - 1.
using Mask = std::uint32_t;
// The fermata has a definition of its own and so a bit of its own, but it is written as a
// <notations> child, not inside <articulations>.
constexpr Mask kFermataBit = Mask{1} << (kFermataDefinition - 1);

// Definition 1 maps to bit 0 and definition 3 to 0b100. Callers pass only definitions from
// ArticulationDefinition or ones MarksOf has range-checked, so the shift stays inside the mask.
Mask Bit(int definition) { return Mask{1} << (definition - 1); }

// Names the kinds in definition order, joined by ", ". Mask 0b101 gives the names of definitions 1
// and 3, and an empty mask gives "none".
std::string KindNames(Mask mask) {
  std::string names;
  for (int d = 1; d <= kArticulationKindCount; ++d) {
    if ((mask & Bit(d)) == 0) continue;
    if (!names.empty()) names += ", ";
    names += ArticulationKinds()[d - 1].name;
  }
  return names.empty() ? "none" : names;
}

// A record's key as the family of its tag names it.
std::string KeyText(std::uint32_t tag, const RecordKey& key) {
  // Each field is the unsigned 16-bit value at that byte offset of the key.
  const auto field = [&](int offset) { return std::to_string(KeyUnsigned16(key, offset)); };
  switch (tag) {
    case quavix::tag::kExpression:
      return "measure " + field(0) + ", incident " + field(2);
    case quavix::tag::kStaffList1:
    case quavix::tag::kStaffList2:
    case quavix::tag::kStaffList3:
    case quavix::tag::kStaffList4:
      return "list " + field(0) + ", incident " + field(2);
    case quavix::tag::kMidiExpression:
      return "staff " + field(0) + ", measure " + field(2) + ", incident " + field(4);
    case quavix::tag::kCurrentStaffSpec:
      // The position is the 32-bit value at offset 4, shown as signed so that a negative position
      // reads as one.
      return "staff " + field(0) + ", measure " + field(2) + ", position " +
             std::to_string(static_cast<std::int32_t>(KeyUnsigned32(key, 4)));
    case quavix::tag::kPage:
      return "page " + field(0);
    case quavix::tag::kStaff:
      return "staff " + field(0);
    case quavix::tag::kTextBlock:
      return "text block " + field(0);
    default:
      return "definition " + field(0);
  }
}

struct Difference {
  const char* how;  // "added", "removed", "changed"
  RecordKey key;
};

// The first record of the tag that the command added, removed or changed
// (as `same` tells), or none. Only keys `watched` are looked at.
template <typename Same, typename Watched>
std::optional<Difference> FindDifference(const RecordStore& before, const RecordStore& now, std::uint32_t tag,
                                         Same same, Watched watched, bool addedToo) {
  // Holds the first difference found. Each callback returns whether to keep looking, so the walk
  // goes on only while nothing is found.
  std::optional<Difference> difference;
  before.ForEach(tag, [&](const RecordKey& key, const std::string& was) {
    if (!watched(key)) return true;
    const std::string* body = now.Find(tag, key);
    if (body == nullptr) {
      difference = Difference{"removed", key};
    } else if (!same(was, *body)) {
      difference = Difference{"changed", key};
    }
    return !difference;
  });
  // Added records are looked for only when nothing was removed or changed and the tag's record
  // counts differ. This pass ignores `watched`.
  if (!difference && addedToo && now.Count(tag) != before.Count(tag)) {
    now.ForEach(tag, [&](const RecordKey& key, const std::string&) {
      if (before.Find(tag, key) == nullptr) difference = Difference{"added", key};
      return !difference;
    });
  }
  return difference;
}

// Refuses a change to records of the tag that MusicXML cannot hold.
template <typename Same = std::equal_to<std::string>>
void RefuseChanges(
    const ImportedScore& score, std::uint32_t tag, const char* what, const std::string& name,
    Same same = Same(), bool addedToo = true,
    const std::function<bool(const RecordKey&)>& watched = [](const RecordKey&) { return true; }) {
  // The before side is the records as read and the after side is the document's records now. The
  // first difference becomes the error.
  const std::optional<Difference> difference =
      FindDifference(score.recordsAsRead, score.document.Records(), tag, same, watched, addedToo);
  if (!difference) return;
  Fail(name, std::string("the command ") + difference->how + " " + what + " (" +
                 KeyText(tag, difference->key) + "), which cannot be written to MusicXML");
}

// A staff record counts as unchanged when only fields other than the transposition differ. A body
// that does not parse, on either side, counts as changed.
bool SameTransposition(const std::string& before, const std::string& now) {
  EDTStaff a, b;
  return RecordFrom(&before, a) && RecordFrom(&now, b) && a.transposition == b.transposition;
}

// Every change this writer cannot express.
void RefuseUnwritableChanges(const ImportedScore& score, const std::string& name) {
  // The checks run in this order, so a command with several unwritable changes is told of the
  // first kind listed here.
  RefuseChanges(score, quavix::tag::kExpression, "an expression", name);
  RefuseChanges(score, quavix::tag::kTextExpressionDef, "an expression definition", name);
  for (const std::uint32_t tag : {quavix::tag::kStaffList1, quavix::tag::kStaffList2,
                                  quavix::tag::kStaffList3, quavix::tag::kStaffList4}) {
    RefuseChanges(score, tag, "a staff list", name);
  }
  RefuseChanges(score, quavix::tag::kMidiExpression, "a MIDI expression", name);
  RefuseChanges(score, quavix::tag::kCurrentStaffSpec, "the staff settings", name);
  RefuseChanges(score, quavix::tag::kPage, "a page", name);
  for (const std::uint32_t tag : PreferenceTags()) RefuseChanges(score, tag, "a document preference", name);
  RefuseChanges(score, quavix::tag::kStaff, "a staff's transposition or record", name, SameTransposition);
  // The host's own articulation definitions stay as they are; new ones are
  // refused where an articulation uses them.
  RefuseChanges(score, quavix::tag::kArticulationDef, "an articulation definition", name,
                std::equal_to<std::string>(), false);
  // The text blocks of the definitions as read.
  std::vector<std::uint16_t> blocks;
  // Only text blocks that definitions as read point to are watched. They are sorted so each
  // watched test is a binary search.
  score.recordsAsRead.ForEach(quavix::tag::kTextExpressionDef,
                              [&blocks](const RecordKey&, const std::string& body) {
                                EDTTextExpressionDef definition;
                                if (RecordFrom(&body, definition)) blocks.push_back(definition.textBlock);
                                return true;
                              });
  std::sort(blocks.begin(), blocks.end());
  RefuseChanges(score, quavix::tag::kTextBlock, "the text block of an expression", name,
                std::equal_to<std::string>(), false, [&blocks](const RecordKey& key) {
                  return std::binary_search(blocks.begin(), blocks.end(), KeyUnsigned16(key, 0));
                });
}

// A text node of spaces, tabs and line ends, or an empty one, is layout only. Comments and other
// nodes are not blank.
bool IsBlank(const pugi::xml_node& node) {
  if (node.type() != pugi::node_pcdata) return false;
  for (const char* c = node.value(); *c != '\0'; ++c) {
    if (std::strchr(" \t\r\n", *c) == nullptr) return false;
  }
  return true;
}

// The articulation kinds one <notations> child carries.
Mask KindsIn(const pugi::xml_node& child) {
  // An <articulations> child the host has no definition for adds no bit. Any other element adds
  // none either.
  if (std::strcmp(child.name(), "fermata") == 0) return kFermataBit;
  Mask mask = 0;
  if (std::strcmp(child.name(), "articulations") == 0) {
    for (const pugi::xml_node& mark : child.children()) {
      if (mark.type() != pugi::node_element) continue;
      const int definition = ArticulationDefinition(mark.name());
      if (definition != 0) mask |= Bit(definition);
    }
  }
  return mask;
}

// Makes the note elements of entries carry the articulation kinds their
// records name.
class ArticulationEditor {
 public:
  // The spans are taken once, at construction, so note edits added afterwards are not seen by
  // Gone.
  explicit ArticulationEditor(Patcher& patcher) : patcher_(patcher), replaced_(patcher.Replaced()) {}

  bool AnyGone(const EntryOrigin& origin) const {
    if (replaced_.empty()) return false;
    if (Gone(origin.first)) return true;
    return std::any_of(origin.notes.begin(), origin.notes.end(),
                       [this](const pugi::xml_node& n) { return Gone(n); });
  }

  // The note elements that stay are collected with the entry's first element first. The kinds
  // present are the union over all of them. For example, present {accent, fermata} and wanted
  // {accent, staccato} give remove {fermata} and add {staccato}.
  void Write(const EntryOrigin& origin, Mask wanted) {
    std::vector<pugi::xml_node> elements;  // those that stay, in file order
    if (!Gone(origin.first)) elements.push_back(origin.first);
    for (const pugi::xml_node& note : origin.notes) {
      if (note != origin.first && !Gone(note)) elements.push_back(note);
    }
    if (elements.empty()) return;
    Mask present = 0;
    for (const pugi::xml_node& element : elements) {
      for (const pugi::xml_node& notations : element.children("notations")) {
        for (const pugi::xml_node& child : notations.children()) present |= KindsIn(child);
      }
    }
    const Mask remove = present & ~wanted;
    const Mask add = wanted & ~present;
    // New marks go on the first note that stays, into its first <notations> and that element's
    // first <articulations>, either of which may be null.
    const pugi::xml_node target = elements.front();
    const pugi::xml_node notations = target.child("notations");
    const pugi::xml_node articulations = notations.child("articulations");
    if (remove != 0) {
      // What new marks go into is kept, even when all it held goes.
      const pugi::xml_node keepNotations = add != 0 ? notations : pugi::xml_node();
      const pugi::xml_node keepArticulations = (add & ~kFermataBit) != 0 ? articulations : pugi::xml_node();
      for (const pugi::xml_node& element : elements) {
        for (const pugi::xml_node& each : element.children("notations"))
          Remove(each, remove, keepNotations, keepArticulations);
      }
    }
    if (add != 0) Add(target, notations, articulations, add);
  }

 private:
  // Whether the element is gone from the output. The note edits replace
  // or remove whole elements, or text and elements inside one: an element
  // whose start lies in what they replace is gone with all of it.
  bool Gone(const pugi::xml_node& element) const {
    // offset_debug points at the element's name, so one less is its '<'. upper_bound finds the
    // first span starting after it, and the span before that is the last starting at or before it.
    // With spans [10,20) and [30,40), an element at 35 is gone and one at 25 is not. This needs
    // the spans sorted and not overlapping.
    if (replaced_.empty() || !element) return false;
    const auto begin = static_cast<std::size_t>(element.offset_debug()) - 1;
    auto it = std::upper_bound(replaced_.begin(), replaced_.end(), begin,
                               [](std::size_t at, const Span& s) { return at < s.begin; });
    if (it == replaced_.begin()) return false;
    --it;
    return begin < it->end;
  }

  // Removes the marks of the kinds from one <notations>: a container left
  // with nothing goes as a whole, unless new marks go into it.
  void Remove(const pugi::xml_node& notations, Mask kinds, const pugi::xml_node& keepNotations,
              const pugi::xml_node& keepArticulations) {
    // Doomed children are collected first and removed after the walk. A comment, non-blank text or
    // any other element counts as something left, so the <notations> stays.
    std::vector<pugi::xml_node> doomed;
    bool left = false;  // a child of the <notations> stays
    for (const pugi::xml_node& child : notations.children()) {
      if (IsBlank(child)) continue;
      const bool isElement = child.type() == pugi::node_element;
      if (isElement && std::strcmp(child.name(), "fermata") == 0 && (kinds & kFermataBit) != 0) {
        doomed.push_back(child);
        continue;
      }
      if (isElement && std::strcmp(child.name(), "articulations") == 0) {
        std::vector<pugi::xml_node> marks;
        bool marksLeft = false;
        for (const pugi::xml_node& mark : child.children()) {
          if (IsBlank(mark)) continue;
          const int definition = mark.type() == pugi::node_element ? ArticulationDefinition(mark.name()) : 0;
          if (definition != 0 && (kinds & Bit(definition)) != 0) {
            marks.push_back(mark);
          } else {
            marksLeft = true;
          }
        }
        // An <articulations> holding only removed kinds goes whole, unless new marks go into it.
        // Otherwise only its removed marks go, and it counts as left.
        if (!marksLeft && !marks.empty() && child != keepArticulations) {
          doomed.push_back(child);
          continue;
        }
        doomed.insert(doomed.end(), marks.begin(), marks.end());
      }
      left = true;
    }
    // The whole <notations> goes only when something was to be removed, nothing else stays, and
    // Add does not need it. This is a single edit in place of one per child.
    if (!left && !doomed.empty() && notations != keepNotations) {
      patcher_.Remove(notations);
      return;
    }
    for (const pugi::xml_node& element : doomed) patcher_.Remove(element);
  }

  // Puts the marks of the kinds on the note, in schema order: marks inside
  // <articulations>, a fermata in <notations>, <notations> after what
  // comes before it in a note and before its lyrics and playback.
  void Add(const pugi::xml_node& note, const pugi::xml_node& notations, const pugi::xml_node& articulations,
           Mask kinds) {
    // Marks are built in definition order for the definitions below the fermata's.
    std::string marks;
    for (int d = 1; d < kFermataDefinition; ++d) {
      if ((kinds & Bit(d)) != 0) marks += std::string("<") + ArticulationKinds()[d - 1].name + "/>";
    }
    const std::string fermata = (kinds & kFermataBit) != 0 ? "<fermata/>" : "";
    const std::string newArticulations = marks.empty() ? "" : "<articulations>" + marks + "</articulations>";
    // With no <notations>, one whole element is inserted, holding a new <articulations> (if any
    // marks) followed by the fermata.
    if (!notations) {
      InsertNotations(note, "<notations>" + newArticulations + fermata + "</notations>");
      return;
    }
    // When an <articulations> exists and there are marks, they go into it and the fermata goes
    // after <notations>' last element. Otherwise a new <articulations> block, the fermata, or both
    // are appended to <notations>.
    if (articulations && !marks.empty()) {
      Append(articulations, marks);
      if (!fermata.empty()) Append(notations, fermata);
    } else {
      Append(notations, newArticulations + fermata);
    }
  }

  // <notations> goes before the first <lyric>, <play> or <listen>. It is placed right after the
  // element before that child when there is one, so it stays clear of the child's leading layout,
  // and otherwise at the child's start. With none of these children it goes after the note's last
  // element.
  void InsertNotations(const pugi::xml_node& note, const std::string& text) {
    for (const pugi::xml_node& child : note.children()) {
      if (child.type() != pugi::node_element) continue;
      const char* name = child.name();
      if (std::strcmp(name, "lyric") != 0 && std::strcmp(name, "play") != 0 &&
          std::strcmp(name, "listen") != 0)
        continue;
      pugi::xml_node before = child.previous_sibling();
      while (before && before.type() != pugi::node_element) before = before.previous_sibling();
      patcher_.Insert(before ? SpanOf(patcher_.Source(), before).end : SpanOf(patcher_.Source(), child).begin,
                      text);
      return;
    }
    Append(note, text);
  }

  // Adds text after the last element inside the parent.
  void Append(const pugi::xml_node& parent, const std::string& text) {
    // Text goes after the end of the parent's last element child, so trailing whitespace and
    // comments stay after it.
    const SourceText& source = patcher_.Source();
    pugi::xml_node last = parent.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (last) {
      patcher_.Insert(SpanOf(source, last).end, text);
      return;
    }
    // With no element child, the insertion point is the end of the start tag. `close` is taken as
    // the index of its '>'.
    const std::size_t close = StartTagEnd(source, parent);
    // A self-closing <notations/> is opened. Its two characters "/>" are replaced with ">" + text
    // + "</notations>".
    if (source[close - 1] == '/') {
      std::string element = ">";
      element += text;
      element += "</";
      element += parent.name();
      element += ">";
      patcher_.Replace({close - 1, close + 1}, element);
    } else {
      patcher_.Insert(close + 1, text);
    }
  }

  Patcher& patcher_;
  // The note edits' replaced spans, as Patcher::Replaced gave them. Gone relies on their order.
  std::vector<Span> replaced_;  // by the note edits, in file order
};

struct EntryMarks {
  std::uint32_t entry;
  Mask mask;
};

// Each entry's articulation kinds, in entry order. Throws for an
// articulation whose definition is not the host's.
std::vector<EntryMarks> MarksOf(const RecordStore& store, const std::string& name) {
  // A new element starts whenever the entry number differs from the last one. This groups an
  // entry's records only if the store walks them together, which the merge in WriteArticulations
  // also needs.
  std::vector<EntryMarks> marks;
  store.ForEach(quavix::tag::kArticulation, [&](const RecordKey& key, const std::string& body) {
    const std::uint32_t entry = KeyUnsigned32(key, 0);
    EDTArticulation articulation;
    if (!RecordFrom(&body, articulation)) {
      Fail(name, "the command stored an articulation of entry " + std::to_string(entry) + " of " +
                     std::to_string(body.size()) + " bytes, which is no articulation record");
    }
    // Refused before Bit is used, which keeps the shift inside the mask and every definition one
    // KindNames and Add can name.
    if (articulation.definition < 1 || articulation.definition > kArticulationKindCount) {
      Fail(name, "the command gave entry " + std::to_string(entry) + " articulation definition " +
                     std::to_string(articulation.definition) +
                     ", which is none of the host's and cannot be written to MusicXML");
    }
    if (marks.empty() || marks.back().entry != entry) marks.push_back({entry, 0});
    marks.back().mask |= Bit(articulation.definition);
    return true;
  });
  return marks;
}

// Where each entry is, for the summary.
std::unordered_map<std::uint32_t, std::pair<int, int>> PlacesOf(const Document& doc) {
  std::unordered_map<std::uint32_t, std::pair<int, int>> places;
  for (const auto& [staffId, measure, layer] : doc.CellsWithEntries(Document::CellOrder::kMeasureFirst)) {
    for (const EXENTRY& entry : doc.Entries(staffId, measure, layer))
      places[entry.entryNumber] = {measure, staffId};
  }
  return places;
}

void WriteArticulations(const ImportedScore& score, Patcher& patcher, const std::string& name,
                        std::vector<std::string>& changes) {
  const std::vector<EntryMarks> before = MarksOf(score.recordsAsRead, name);
  const std::vector<EntryMarks> now = MarksOf(score.document.Records(), name);
  ArticulationEditor editor(patcher);
  // PlacesOf walks every entry of the document, so it is built only when an entry without origin
  // or a change needs it.
  std::unordered_map<std::uint32_t, std::pair<int, int>> places;  // made when first needed
  struct Changed {
    std::uint32_t entry;
    Mask before, now;
  };
  std::vector<Changed> changed;
  std::size_t b = 0, n = 0;
  // A merge of two lists sorted by entry. Before [3, 5] and now [5, 7] visit 3 (was only), 5
  // (both) and 7 (is only), and a missing side counts as mask 0.
  while (b < before.size() || n < now.size()) {
    const std::uint32_t entry = b == before.size() ? now[n].entry
                                : n == now.size()  ? before[b].entry
                                                   : std::min(before[b].entry, now[n].entry);
    const Mask was = b < before.size() && before[b].entry == entry ? before[b++].mask : 0;
    const Mask is = n < now.size() && now[n].entry == entry ? now[n++].mask : 0;
    const EntryOrigin* origin = score.OriginOf(entry);
    // An entry with no origin was not read from the file. If the document has it, the voice writer
    // writes it. If the document lacks it too, the articulation points at no entry.
    if (origin == nullptr) {
      // An entry the command added is written whole, with its
      // articulations, by the voice writer.
      if (places.empty()) places = PlacesOf(score.document);
      if (places.count(entry) != 0) continue;
      Fail(name, "the command gave articulations to entry " + std::to_string(entry) +
                     ", which the score does not have");
    }
    if (was != is) {
      editor.Write(*origin, is);
      changed.push_back({entry, was, is});
    } else if (is != 0 && editor.AnyGone(*origin)) {
      editor.Write(*origin, is);  // a note that carried one is gone: the entry keeps it
    }
  }
  if (changed.empty()) return;
  if (places.empty()) places = PlacesOf(score.document);
  for (const Changed& change : changed) {
    const auto place = places.find(change.entry);
    // Entries not found in the document are named by number alone.
    const std::string where = place == places.end() ? "entry " + std::to_string(change.entry)
                                                    : "measure " + std::to_string(place->second.first) +
                                                          ", staff " + std::to_string(place->second.second) +
                                                          ", entry " + std::to_string(change.entry);
    changes.push_back(where + ": articulations " + KindNames(change.before) + " -> " + KindNames(change.now));
  }
}

// Gives an element with text only (<words>, <dynamics>) other content.
void SetContent(Patcher& patcher, const pugi::xml_node& element, const std::string& content) {
  // Rewrites what lies between the element's start and end tags. A self-closing element stays as
  // it is when the new content is empty.
  const SourceText& source = patcher.Source();
  const std::size_t close = StartTagEnd(source, element);
  if (source[close - 1] == '/') {
    if (content.empty()) return;
    std::string text = ">";
    text += content;
    text += "</";
    text += element.name();
    text += ">";
    patcher.Replace({close - 1, close + 1}, text);
    return;
  }
  // The end tag is the last "</" before the element's end. Its start marks where the content
  // stops.
  const std::size_t endTag = source.rfind("</", SpanOf(source, element).end - 1);
  // An element whose content is already the new content gets no edit.
  if (source.compare(close + 1, endTag - close - 1, content) != 0)
    patcher.Replace({close + 1, endTag}, content);
}

void WriteExpressionTexts(const ImportedScore& score, Patcher& patcher, const std::string& name,
                          std::vector<std::string>& changes) {
  const RecordStore& store = score.document.Records();
  score.recordsAsRead.ForEach(
      quavix::tag::kExpressionText, [&](const RecordKey& key, const std::string& was) {
        const std::uint16_t number = KeyUnsigned16(key, 0);
        const std::string* body = store.Find(quavix::tag::kExpressionText, key);
        if (body == nullptr) {
          Fail(name, "the command removed the text of expression definition " + std::to_string(number) +
                         ", which cannot be written to MusicXML");
        }
        // An unchanged body needs no edit. A definition number outside 1 to the count of
        // expressions read has no origin to write to.
        if (*body == was || number < 1 || number > score.expressions.size()) return true;
        const ExpressionOrigin& origin = score.expressions[number - 1u];
        // The text runs up to its first NUL, or the whole body when there is none.
        const std::string text = body->substr(0, body->find('\0'));
        if (text == origin.text) return true;
        const bool dynamics = origin.category == quavix::textexpressioncategory::kDynamics;
        if (!support::IsXmlText(text)) {
          Fail(name, "the command gave expression definition " + std::to_string(number) +
                         " a text that is not UTF-8 text");
        }
        // A dynamics text becomes an element name (<ff/>), so it must be a mark MusicXML defines.
        if (dynamics && !IsDynamicsMark(text)) {
          Fail(name, "the command gave the dynamics of expression definition " + std::to_string(number) +
                         " the text \"" + text + "\", which is no dynamics mark MusicXML has");
        }
        // `first` resets per direction, not per <direction-type>. Each direction's first matching
        // element gets the text and every later one is emptied.
        for (const pugi::xml_node& direction : origin.directions) {
          bool first = true;
          for (const pugi::xml_node& type : direction.children("direction-type")) {
            for (const pugi::xml_node& element : type.children(dynamics ? "dynamics" : "words")) {
              SetContent(patcher, element,
                         !first     ? ""
                         : dynamics ? "<" + text + "/>"
                                    : support::EscapeXmlText(text));
              first = false;
            }
          }
        }
        // The direction count is shown only when the definition is used by a number of directions
        // other than one.
        changes.push_back("expression definition " + std::to_string(number) + ": text \"" + origin.text +
                          "\" -> \"" + text + "\"" +
                          (origin.directions.size() == 1
                               ? ""
                               : " (" + std::to_string(origin.directions.size()) + " directions)"));
        return true;
      });
}

}  // namespace

std::vector<std::string> WriteMarkingChanges(const ImportedScore& score, Patcher& patcher,
                                             const std::string& name) {
  // All refusals come before any marking edit is added. A refused command therefore throws before
  // this writer touches the patcher.
  RefuseUnwritableChanges(score, name);
  std::vector<std::string> changes;
  WriteArticulations(score, patcher, name, changes);
  WriteExpressionTexts(score, patcher, name, changes);
  return changes;
}

}  // namespace host::musicxml
