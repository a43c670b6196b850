// The process-wide state behind the host's FX_ functions: the open document,
// every frame currently lent to a module, the edits open on it, what the
// host showed the user, and the contract violations seen so far. A module
// runs on the host's calling thread only, so there is no locking.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/document/Document.h"
#include "host/document/LentFrame.h"

namespace host {

// "frame of staff 5 (slot 2), measure 3, layer 0", as violations name one.
std::string DescribeFrame(const CellAddress& cell);

class Session {
 public:
  static Session& Current();

  // Makes the document the open one. Frames are to be back and edits ended
  // before that; a frame still lent or an edit still open is a violation,
  // and is released or dropped with the old document.
  void Open(Document document);
  bool HasDocument() const { return open_; }
  // The open document; an empty one when none is open.
  Document& document() { return document_; }
  const Document& document() const { return document_; }

  // Lends a fresh copy of the cell at (slot, measure, layer); null, lending
  // nothing, when the open document has no such cell.
  EXTGF2005a* Lend(std::uint16_t loadParameter, int slot, int measure, int layer);
  // Frames lent from now on have their entry and tuplet arrays at odd
  // addresses: legal for packed records, and a module must cope.
  void SetLendAtOddAddresses(bool odd) { lendOdd_ = odd; }
  // The bookkeeping of a lent frame; null for any other address, which is
  // never dereferenced.
  LentFrame* FindLent(const EXTGF2005a* frame);
  // Takes a lent frame back and frees it; false when it is not lent.
  bool Release(const EXTGF2005a* frame);
  int LentFrameCount() const { return static_cast<int>(lent_.size()); }
  // After the document's tuplet definitions of an entry changed: the frames
  // of its cell that are lent now show them too, so that saving such a
  // frame keeps them.
  void SyncLentTuplets(std::uint32_t entryNumber);

  // A data-record call as the host received it: which function, the tag,
  // the key before the call, the size (on entry, for a load) and the
  // version. Kept so that what a module's wrappers passed can be checked.
  struct RecordCall {
    std::string function;
    std::uint32_t tag;
    RecordKey key;
    std::int32_t size;
    std::uint32_t version;
  };
  void LogRecordCall(RecordCall call) { recordCalls_.push_back(std::move(call)); }
  const std::vector<RecordCall>& RecordCalls() const { return recordCalls_; }

  // Host edits on the open document (Document::BeginEdit), nestable. Ending
  // or cancelling with none open is a violation and answers false. A cancel
  // puts back the document only: frames lent at the time keep what they
  // hold, and saving one later stores that.
  void StartEdit();
  bool EndEdit();
  bool CancelEdit();
  int EditDepth() const { return document_.EditDepth(); }
  // Mass edits are only counted; ending one with none open is a violation.
  void StartMassEdit() { ++massEditDepth_; }
  bool EndMassEdit();
  int MassEditDepth() const { return massEditDepth_; }

  // What the host showed or did for the user, in call order: message boxes
  // and alerts (text, caption, style, answer), menu commands (the command,
  // whether it ran), redraws (the region), dialog-item window calls.
  struct InterfaceCall {
    std::string function;  // as the module called it: "MessageBoxA", "FX_RedrawMusic", ...
    std::string text;
    std::string caption;
    std::uint32_t value = 0;  // a box's style, a menu command, a window command
    EREGION region{};         // a redraw's region
    void* window = nullptr;   // a box's owner, a dialog, a window
    std::int32_t result = 0;  // what the caller got
  };
  void LogInterfaceCall(InterfaceCall call) { interfaceCalls_.push_back(std::move(call)); }
  const std::vector<InterfaceCall>& InterfaceCalls() const { return interfaceCalls_; }
  // Where message boxes and alerts are written: standard error unless set.
  void SetMessageOutput(std::ostream* output) { messageOutput_ = output; }
  std::ostream& MessageOutput() const;
  // The user's answer to every message box that asks: yes or (default) no.
  void SetAnswerYes(bool yes) { answerYes_ = yes; }
  bool AnswersYes() const { return answerYes_; }
  void CountRedraw() { ++redraws_; }
  int RedrawCount() const { return redraws_; }

  void AddViolation(std::string message);
  const std::vector<std::string>& Violations() const { return violations_; }

  // Records a violation for each frame still lent (in lending order), and
  // for each written past its last entry or tuplet, and
  // releases them, and one for host edits and mass edits still open; the
  // changes of open edits are put back. True when the run saw no violation
  // at all.
  bool EndRun();
  // No document, no lent frames, no open edits, no violations, nothing
  // logged; messages to standard error, answers no.
  void Reset();

 private:
  void ReleaseAll(const char* when);
  void CloseEdits(const char* when, bool putBack);

  Document document_;
  bool open_ = false;
  struct Loan {
    LentFrame frame;
    std::uint64_t sequence;
  };
  std::unordered_map<const EXTGF2005a*, Loan> lent_;
  std::uint64_t nextSequence_ = 0;
  bool lendOdd_ = false;
  std::vector<std::string> violations_;
  std::vector<RecordCall> recordCalls_;
  int massEditDepth_ = 0;
  std::vector<InterfaceCall> interfaceCalls_;
  std::ostream* messageOutput_ = nullptr;  // null: standard error
  bool answerYes_ = false;
  int redraws_ = 0;
};

}  // namespace host
