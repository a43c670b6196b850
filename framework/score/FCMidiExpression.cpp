/*
 * Ties the MIDI expression to its record tag and to embedded storage that serves loading and
 * cloning.
 */
#include "framework/score/FCMidiExpression.h"

#include "interface/RecordTags.h"

std::uint32_t FCMidiExpression::Tag() { return quavix::tag::kMidiExpression; }

void* FCMidiExpression::Allocate() {
  _SetDataPtr(&_record);
  return &_record;
}

void FCMidiExpression::CloneMemoryFrom(__FCBaseData* source) { _CloneEmbeddedRecordFrom(source); }
