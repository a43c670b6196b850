// Excerpts of a score for the notation report: a few measures of every part,
// as a small MusicXML document of their own that an engraver reads without
// the rest of the score.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <unordered_set>
#include <vector>

namespace host::report {

// Host measures first to last, both included (from 1).
struct MeasureSpan {
  int first = 0;
  int last = 0;
  bool operator==(const MeasureSpan&) const = default;
};

// How changed measures are gathered into excerpts.
struct ExcerptPlan {
  int context = 1;     // unchanged measures shown before and after a run of changes
  int maxChanged = 6;  // measures from an excerpt's first change to its last, at most
};

struct PlannedExcerpt {
  MeasureSpan changed;  // its first and last changed measure
  MeasureSpan shown;
  bool operator==(const PlannedExcerpt&) const = default;
};

// The excerpts of the changed measures (from 1 to measureCount, in any
// order), in score order. Changed measures close enough for their context to
// meet make one run; a run longer than maxChanged is cut into excerpts that
// follow one another without overlapping, so every changed note a reader
// sees in an excerpt is one of its own. Context goes at the ends of runs.
std::vector<PlannedExcerpt> PlanExcerpts(std::vector<int> changed, int measureCount, const ExcerptPlan& plan);

// Note elements of a score, by identity.
using NoteSet = std::unordered_set<pugi::xml_node_struct*>;

// Makes excerpts of one partwise score, in order of their first measure.
class ExcerptMaker {
 public:
  explicit ExcerptMaker(const pugi::xml_document& score);
  ~ExcerptMaker();
  ExcerptMaker(const ExcerptMaker&) = delete;
  ExcerptMaker& operator=(const ExcerptMaker&) = delete;

  int MeasureCount() const { return measureCount_; }

  // The measures of every part as a MusicXML document: the part list, then
  // each part's measures, the first one opening with the attributes in
  // force there (divisions, key, time, staves, clefs, staff details,
  // transposition). Layout (<print>), comments and colours of the score are
  // left out; the notes in `marked` get `colour`. Spans must come in order
  // of their first measure.
  std::string Make(const MeasureSpan& span, const NoteSet& marked, const std::string& colour);

 private:
  struct PartState;

  pugi::xml_node root_;
  int measureCount_ = 0;
  std::vector<std::vector<pugi::xml_node>> measures_;  // by part, then host measure - 1
  std::vector<PartState> states_;                      // attributes in force, by part
  int absorbed_ = 0;                                   // measures taken into states_
};

}  // namespace host::report
