#include "host/report/Excerpts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

namespace host::report {

std::vector<PlannedExcerpt> PlanExcerpts(std::vector<int> changed, int measureCount,
                                         const ExcerptPlan& plan) {
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  std::erase_if(changed, [&](int measure) { return measure < 1 || measure > measureCount; });
  const int context = std::max(0, plan.context);
  const int maxChanged = std::max(1, plan.maxChanged);
  std::vector<PlannedExcerpt> excerpts;
  std::size_t runStart = 0;  // the run's first excerpt
  for (std::size_t i = 0; i < changed.size(); ++i) {
    const int measure = changed[i];
    const bool sameRun = i > 0 && measure - changed[i - 1] <= 1 + 2 * context;
    if (sameRun && measure - excerpts.back().changed.first < maxChanged) {
      excerpts.back().changed.last = measure;
      continue;
    }
    if (sameRun) {
      // Cut: the excerpt before ends where this one begins.
      excerpts.back().shown.last = measure - 1;
    } else {
      if (!excerpts.empty())
        excerpts.back().shown.last = std::min(measureCount, excerpts.back().changed.last + context);
      runStart = excerpts.size();
    }
    const int shownFirst = excerpts.size() == runStart ? std::max(1, measure - context) : measure;
    excerpts.push_back({{measure, measure}, {shownFirst, measure}});
  }
  if (!excerpts.empty())
    excerpts.back().shown.last = std::min(measureCount, excerpts.back().changed.last + context);
  return excerpts;
}

namespace {

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Whether a child of a measure moves time or is a note: what ends the
// attributes that open the measure.
bool StartsMusic(const pugi::xml_node& child) {
  return Named(child, "note") || Named(child, "backup") || Named(child, "forward");
}

bool IsBlank(const char* text) {
  for (; *text != '\0'; ++text) {
    if (std::strchr(" \t\r\n", *text) == nullptr) return false;
  }
  return true;
}

// What an engraver needs of the copied elements: no comments or processing
// instructions, no indentation, no colours but the report's own. Walks the
// tree with a list of its own, not the call stack: a score may nest its
// elements as deep as it likes.
void Prune(pugi::xml_node top) {
  std::vector<pugi::xml_node> pending{top};
  while (!pending.empty()) {
    pugi::xml_node element = pending.back();
    pending.pop_back();
    element.remove_attribute("color");
    bool hasElements = false;
    for (const pugi::xml_node& child : element.children())
      hasElements = hasElements || child.type() == pugi::node_element;
    for (pugi::xml_node child = element.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      const pugi::xml_node_type type = child.type();
      if (type == pugi::node_comment || type == pugi::node_pi || type == pugi::node_declaration ||
          type == pugi::node_doctype ||
          (type == pugi::node_pcdata && hasElements && IsBlank(child.value()))) {
        element.remove_child(child);
      } else if (type == pugi::node_element) {
        pending.push_back(child);
      }
      child = next;
    }
  }
}

}  // namespace

// The attributes in force in one part: the last element of each kind seen,
// by its number attribute where it has one.
struct ExcerptMaker::PartState {
  pugi::xml_node divisions, staves, partSymbol, instruments;
  // By number attribute; "" for an element without one, which stands for
  // every staff and so replaces the numbered ones.
  std::map<std::string, pugi::xml_node> keys, times, clefs, details, transposes;

  static void Keep(std::map<std::string, pugi::xml_node>& kept, const pugi::xml_node& element,
                   const char* unnumbered) {
    const std::string number = element.attribute("number").as_string(unnumbered);
    if (number.empty()) kept.clear();
    kept[number] = element;
  }

  void Absorb(const pugi::xml_node& attributes) {
    for (const pugi::xml_node& child : attributes.children()) {
      const std::string_view name = child.name();
      if (name == "divisions") {
        divisions = child;
      } else if (name == "staves") {
        staves = child;
      } else if (name == "part-symbol") {
        partSymbol = child;
      } else if (name == "instruments") {
        instruments = child;
      } else if (name == "key") {
        Keep(keys, child, "");
      } else if (name == "time") {
        Keep(times, child, "");
      } else if (name == "clef") {
        Keep(clefs, child, "1");  // a clef without a number is staff 1's
      } else if (name == "staff-details") {
        Keep(details, child, "");
      } else if (name == "transpose") {
        Keep(transposes, child, "");
      }
    }
  }

  void AbsorbMeasure(const pugi::xml_node& measure) {
    for (const pugi::xml_node& attributes : measure.children("attributes")) Absorb(attributes);
  }

  // An <attributes> element with all of it, in the order MusicXML wants.
  void Write(pugi::xml_node attributes) const {
    auto copy = [&](const pugi::xml_node& element) {
      if (element) attributes.append_copy(element);
    };
    auto copyAll = [&](const std::map<std::string, pugi::xml_node>& kept) {
      // The one for every staff first, so that a numbered one overrides it.
      for (const auto& [number, element] : kept) copy(element);
    };
    copy(divisions);
    copyAll(keys);
    // A key that opens an excerpt cancels nothing.
    for (pugi::xml_node key : attributes.children("key")) key.remove_child("cancel");
    copyAll(times);
    copy(staves);
    copy(partSymbol);
    copy(instruments);
    copyAll(clefs);
    copyAll(details);
    copyAll(transposes);
  }
};

ExcerptMaker::ExcerptMaker(const pugi::xml_document& score) : root_(score.child("score-partwise")) {
  for (const pugi::xml_node& part : root_.children("part")) {
    std::vector<pugi::xml_node>& measures = measures_.emplace_back();
    for (const pugi::xml_node& measure : part.children("measure")) measures.push_back(measure);
    measureCount_ = std::max(measureCount_, static_cast<int>(measures.size()));
  }
  states_.resize(measures_.size());
}

ExcerptMaker::~ExcerptMaker() = default;

std::string ExcerptMaker::Make(const MeasureSpan& span, const NoteSet& marked, const std::string& colour) {
  // The attributes in force when the excerpt begins are those at the end of
  // the measure before it.
  for (; absorbed_ < span.first - 1 && absorbed_ < measureCount_; ++absorbed_) {
    for (std::size_t part = 0; part < measures_.size(); ++part) {
      if (static_cast<std::size_t>(absorbed_) < measures_[part].size())
        states_[part].AbsorbMeasure(measures_[part][static_cast<std::size_t>(absorbed_)]);
    }
  }

  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node out = doc.append_child("score-partwise");
  if (const pugi::xml_attribute version = root_.attribute("version"))
    out.append_attribute("version") = version.value();
  if (const pugi::xml_node list = root_.child("part-list")) Prune(out.append_copy(list));

  std::vector<pugi::xml_node> toColour;
  std::size_t partIndex = 0;
  for (const pugi::xml_node& sourcePart : root_.children("part")) {
    const std::vector<pugi::xml_node>& measures = measures_[partIndex];
    PartState state = states_[partIndex++];
    pugi::xml_node part = out.append_child("part");
    for (const pugi::xml_attribute& attribute : sourcePart.attributes())
      part.append_attribute(attribute.name()) = attribute.value();
    for (int number = span.first; number <= span.last && number <= static_cast<int>(measures.size());
         ++number) {
      const pugi::xml_node source = measures[static_cast<std::size_t>(number - 1)];
      pugi::xml_node measure = part.append_copy(source);
      // The copy has the source's children in the same order.
      for (pugi::xml_node from = source.first_child(), to = measure.first_child(); from && to;
           from = from.next_sibling(), to = to.next_sibling()) {
        if (marked.count(from.internal_object()) != 0) toColour.push_back(to);
      }
      for (pugi::xml_node print = measure.child("print"); print; print = measure.child("print"))
        measure.remove_child(print);
      if (number == span.first) {
        // The attributes that open the measure join those in force, and all
        // go into one element at its start.
        for (const pugi::xml_node& child : source.children()) {
          if (StartsMusic(child)) break;
          if (Named(child, "attributes")) state.Absorb(child);
        }
        for (pugi::xml_node child = measure.first_child(); child && !StartsMusic(child);) {
          const pugi::xml_node next = child.next_sibling();
          if (Named(child, "attributes")) measure.remove_child(child);
          child = next;
        }
        state.Write(measure.prepend_child("attributes"));
      }
      Prune(measure);
    }
  }
  for (pugi::xml_node note : toColour) note.append_attribute("color") = colour.c_str();

  std::ostringstream text;
  doc.save(text, "", pugi::format_raw, pugi::encoding_utf8);
  return text.str();
}

}  // namespace host::report
