// @TITLE@: every note of the selection moves up an octave.
#include "framework/Framework.h"

namespace {

class OctaveUp : public FCIteratorHandler {
 public:
  OctaveUp() { SetSaveFlag(true); }  // every cell visited is written back

  // The browser hands over note entries only.
  bool Iterate(__FCBase* element) override {
    auto* entry = static_cast<FCNoteEntry*>(element);
    if (entry->IsRest()) return true;
    for (int i = 0; i < entry->GetCount(); ++i) {
      FCNote* note = entry->GetItemAt(i);
      note->SetDisplacement(static_cast<short>(note->GetDisplacement() + 7));  // 7 diatonic steps
    }
    return true;  // go on with the next entry
  }
};

void RunQxTemplateClass(FCMusicRegion* region) {
  FCBrowserNoteEntries browser;
  OctaveUp handler;
  browser.ForEachInRegion(&handler, region);
}

}  // namespace

// The module's one menu command. It must stay outside any namespace, where
// the framework's entry points find it; each text fits 63 bytes.
const FCPluginCommand kPluginCommand = {
    "@TITLE@",
    "@TITLE@",
    "Moves every note of the selection up an octave.",
    &RunQxTemplateClass,
};
