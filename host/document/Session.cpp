/*
 * Runs the process-wide session: one lazily created Session holds the open document, the lent
 * frames keyed by the header address the module sees, and the host and mass edit depths. Lend
 * copies a cell into a LentFrame and hands out its header. Release, Open and EndRun take frames
 * back. Contract breaches are collected as violation messages rather than stopping the run, and
 * EndRun answers whether any were seen.
 */
#include "host/document/Session.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace host {

// A function-local static, created on the first call and shared by every caller.
Session& Session::Current() {
  static Session session;
  return session;
}

void Session::Open(Document document) {
  ReleaseAll("when another document was opened");
  CloseEdits("when another document was opened", false);  // they go with the old document
  document_ = std::move(document);
  open_ = true;
}

EXTGF2005a* Session::Lend(std::uint16_t loadParameter, int slot, int measure, int layer) {
  const int staffId = document_.StaffAtSlot(slot);
  // The staff is resolved from the slot before the open check; a null return lends nothing and
  // uses no sequence number.
  if (!open_ || !document_.HasCell(staffId, measure, layer)) return nullptr;
  LentFrame frame(loadParameter, CellAddress{slot, staffId, measure, layer},
                  document_.Entries(staffId, measure, layer), document_.Tuplets(staffId, measure, layer),
                  lendOdd_);
  EXTGF2005a* header = frame.header();
  // The header address is the map key. Moving the frame keeps that address valid, because the
  // header lives in its own heap block owned by a unique_ptr.
  lent_.emplace(header, Loan{std::move(frame), nextSequence_++});
  return header;
}

LentFrame* Session::FindLent(const EXTGF2005a* frame) {
  auto it = lent_.find(frame);
  return it == lent_.end() ? nullptr : &it->second.frame;
}

void Session::SyncLentTuplets(std::uint32_t entryNumber) {
  Document::EntryPlace place;
  if (!document_.FindEntry(entryNumber, place)) return;
  std::vector<EXTUPLET> ofEntry;
  // Only tuplets whose entryIndex is this entry's index within its cell are passed on.
  for (const EXTUPLET& tuplet : document_.Tuplets(place.staffId, place.measure, place.layer)) {
    if (tuplet.entryIndex == place.index) ofEntry.push_back(tuplet);
  }
  for (auto& [header, loan] : lent_) {
    const CellAddress& cell = loan.frame.cell();
    // Every frame lent for the same staff, measure and layer is updated, including several copies
    // of one cell.
    if (cell.staffId == place.staffId && cell.measure == place.measure && cell.layer == place.layer)
      loan.frame.SetTupletsOfEntry(entryNumber, ofEntry);
  }
}

bool Session::Release(const EXTGF2005a* frame) { return lent_.erase(frame) != 0; }

std::string DescribeFrame(const CellAddress& cell) {
  return "frame of staff " + std::to_string(cell.staffId) + " (slot " + std::to_string(cell.slot) +
         "), measure " + std::to_string(cell.measure) + ", " + LayerName(cell.layer);
}

void Session::AddViolation(std::string message) { violations_.push_back(std::move(message)); }

void Session::ReleaseAll(const char* when) {
  std::vector<const Loan*> loans;
  for (const auto& [header, loan] : lent_) loans.push_back(&loan);
  // Iteration order of an unordered_map is arbitrary, so loans are sorted by sequence to report
  // them in lending order. A frame's guard damage is reported before its still-lent message.
  std::sort(loans.begin(), loans.end(),
            [](const Loan* a, const Loan* b) { return a->sequence < b->sequence; });
  for (const Loan* loan : loans) {
    const std::string frame = DescribeFrame(loan->frame.cell());
    if (!loan->frame.GuardsIntact()) AddViolation(frame + ": the module wrote past its last record");
    AddViolation(frame + " was still lent " + when);
  }
  lent_.clear();
}

std::ostream& Session::MessageOutput() const {
  return messageOutput_ != nullptr ? *messageOutput_ : std::cerr;
}

void Session::StartEdit() { document_.BeginEdit(); }

bool Session::EndEdit() {
  if (document_.CommitEdit()) return true;
  AddViolation("FX_EndQuavixEdit: no host edit is open");
  return false;
}

bool Session::CancelEdit() {
  if (document_.CancelEdit()) return true;
  AddViolation("FX_CancelQuavixEdit: no host edit is open");
  return false;
}

bool Session::EndMassEdit() {
  if (massEditDepth_ > 0) {
    --massEditDepth_;
    return true;
  }
  AddViolation("FX_EndMassEdit: no mass edit is open");
  return false;
}

void Session::CloseEdits(const char* when, bool putBack) {
  const int open = document_.EditDepth();
  if (open > 0) {
    // Example: two edits with putBack give "2 host edits were still open at the end of the run;
    // their changes were put back".
    AddViolation(std::to_string(open) + (open == 1 ? " host edit was" : " host edits were") + " still open " +
                 when +
                 (!putBack    ? ""
                  : open == 1 ? "; its changes were put back"
                              : "; their changes were put back"));
    // Cancels level by level until the document reports none open. Open passes false, because the
    // old document is replaced right after.
    while (putBack && document_.CancelEdit()) {
    }
  }
  if (massEditDepth_ > 0) {
    AddViolation(std::to_string(massEditDepth_) +
                 (massEditDepth_ == 1 ? " mass edit was" : " mass edits were") + " still open " + when);
    massEditDepth_ = 0;
  }
}

bool Session::EndRun() {
  // Frames are released before edits are closed.
  ReleaseAll("at the end of the run");
  CloseEdits("at the end of the run", true);
  return violations_.empty();
}

void Session::Reset() {
  lent_.clear();
  violations_.clear();
  recordCalls_.clear();
  // Replacing the document also discards its open edits.
  document_ = Document();
  open_ = false;
  nextSequence_ = 0;
  lendOdd_ = false;
  massEditDepth_ = 0;
  interfaceCalls_.clear();
  messageOutput_ = nullptr;
  answerYes_ = false;
  redraws_ = 0;
}

}  // namespace host
