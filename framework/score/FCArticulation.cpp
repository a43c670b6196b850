/*
 * Implements articulation details, their per-entry collection and articulation definitions.
 * FCArticulation and FCArticulationDef each hold their host record as a member and make it the
 * data buffer both when constructed and in Allocate, so a load fills the member directly. An
 * articulation marks its entry through the entry record's flags word and builds its definition on
 * request. A definition reads its main symbol's font name through the host and turns its
 * positioning word into an AUTOPOS_SIDES value through a table.
 */
#include "framework/score/FCArticulation.h"

#include <cstddef>
#include <cstring>

#include "framework/notes/FCNoteEntry.h"
#include "interface/RecordTags.h"
#include "pdk/binding/HostFunctions.h"

namespace articulationflag = quavix::articulationflag;

// --- FCArticulation ----------------------------------------------------------

FCArticulation::FCArticulation(QxULong version) : __FCEntryDetail(version) { _SetDataPtr(&_record); }

std::uint32_t FCArticulation::Tag() { return quavix::tag::kArticulation; }

void* FCArticulation::Allocate() {
  // The buffer is pointed at the member again on every allocation instead of taking a new block,
  // so the data stays where GetID reads it.
  _SetDataPtr(&_record);
  return &_record;
}

void FCArticulation::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }

void FCArticulation::_SetEntryFlag(FCNoteEntry* entry, bool set) {
  // An entry without a loaded entry record is skipped; otherwise only the in-memory record's flags
  // word changes.
  if (entry == nullptr || entry->_GetEntryRecord() == nullptr) return;
  Set32BitFlag(quavix::FieldAt<QxULong>(entry->_GetEntryRecord(), offsetof(EXENTRY, flags)),
               quavix::entryflag::kArticulation, set);
}

FCArticulationDef* FCArticulation::CreateArticulationDef() {
  // The load result is not checked, so the caller must test the loaded size before trusting the
  // fields.
  auto* definition = new FCArticulationDef(quavix::kInterfaceVersion);
  definition->Load(GetID());
  return definition;
}

// --- FCArticulations ---------------------------------------------------------

bool FCArticulations::ContainsID(short id) const {
  for (int i = 0; i < GetCount(); ++i) {
    const FCArticulation* articulation = GetItemAt(i);
    // Both sides are compared as 16-bit unsigned values, so an id of -1 matches definition number
    // 65535.
    if (articulation != nullptr && articulation->GetID() == static_cast<unsigned short>(id)) return true;
  }
  return false;
}

// --- FCArticulationDef -------------------------------------------------------

namespace {

// The host's side code (bits 0-2 of the positioning word) to AUTOPOS_SIDES.
constexpr int kSideOfCode[8] = {
    FCArticulationDef::AUTOPOSSIDE_NOTESIDE, FCArticulationDef::AUTOPOSSIDE_STEMSIDE,
    FCArticulationDef::AUTOPOSSIDE_BYLAYER,  FCArticulationDef::AUTOPOSSIDE_BELOW,
    FCArticulationDef::AUTOPOSSIDE_ABOVE,    FCArticulationDef::AUTOPOSSIDE_NONE,
    FCArticulationDef::AUTOPOSSIDE_NONE,     FCArticulationDef::AUTOPOSSIDE_NONE,
};

}  // namespace

FCArticulationDef::FCArticulationDef(QxULong version) : __FCNoInciOther(version) {}

std::uint32_t FCArticulationDef::Tag() { return quavix::tag::kArticulationDef; }

void* FCArticulationDef::Allocate() {
  _SetDataPtr(&_record);
  return &_record;
}

void FCArticulationDef::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }

void FCArticulationDef::GetMainSymbolFont(char (*name)[quavix::kFontNameSize]) {
  if (name == nullptr) return;
  char* text = *name;
  // Cleared first: a host that refuses leaves no earlier bytes for a name.
  text[0] = '\0';
  // A symbol flagged as having no named font returns the empty name without asking the host.
  if ((_record.flags & articulationflag::kNoNamedFont) != 0) return;
  if (FX_FontNumToName(_record.mainSymbolFont, text, quavix::kInterfaceVersion) == 0) {
    text[0] = '\0';
    return;
  }
  // A host that fills the whole buffer still leaves a terminated name.
  text[quavix::kFontNameSize - 1] = '\0';
}

bool FCArticulationDef::IsMainSymbolFont(const char (*name)[quavix::kFontNameSize]) {
  if (name == nullptr) return false;
  char own[quavix::kFontNameSize];
  GetMainSymbolFont(&own);
  // Bounded by the buffer: a caller's name without its NUL is not read past.
  return std::strncmp(own, *name, sizeof own) == 0;
}

int FCArticulationDef::GetAutoPosSide() const {
  const unsigned word = _record.autoPosition;
  // Without the automatic-position bit the side code is ignored.
  if ((word & articulationflag::kAutoPosition) == 0) return AUTOPOSSIDE_NONE;
  // For example, a word with the automatic bit set and side code 3 gives AUTOPOSSIDE_BELOW, and
  // codes 5 to 7 give AUTOPOSSIDE_NONE.
  return kSideOfCode[word & articulationflag::kSideCodeMask];
}
