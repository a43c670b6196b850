// Written pitch (step, alteration, octave) to the host's note record and
// back. The host counts a note's displacement in diatonic steps from the
// tonic of the key in force, taken in octave 4 (C4 to B4), and its
// raise/lower as the alteration beyond what the key signature gives the
// letter. The two directions are exact inverses. Clefs do not enter the
// mapping: a clef only says where the staff's lines lie (its definition
// record). None of this needs a parser, so it is part of the host's core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface/HostRecords.h"

namespace host::musicxml {

// A traditional key signature: fifths as MusicXML gives them (-7 to 7 in
// ordinary use; any count is accepted), major or minor.
struct Key {
  int fifths = 0;
  bool minor = false;
};

struct WrittenPitch {
  char step = 'C';  // 'A' to 'G'
  int alter = 0;    // semitones
  int octave = 4;
};

struct HostPitch {
  int displacement = 0;
  int raiseLower = 0;
};

// The tonic's letter index, 0 to 6 for A to G.
int TonicLetterIndex(const Key& key);
// What the key signature does to a letter (index 0 to 6 for A to G): +1 per
// sharp and -1 per flat that falls on it.
int KeyAlteration(const Key& key, int letterIndex);

HostPitch ToHostPitch(const WrittenPitch& pitch, const Key& key);
WrittenPitch ToWrittenPitch(const HostPitch& pitch, const Key& key);

// The key value of a measure record: accidentals in bits 0-7 (sharps
// positive), bit 8 for minor; and a key from such a value (bits 0-8).
std::uint16_t KeyValue(const Key& key);
Key KeyOfValue(std::uint16_t value);

// "C#4", "Bb3", "F##5".
std::string ScientificPitch(const WrittenPitch& pitch);
// The pitch such a text names: a letter A to G, any number of '#' or of
// 'b', an octave (a minus sign allowed); nothing else. Empty for any other
// text.
std::optional<WrittenPitch> ParseScientificPitch(std::string_view text);

struct Clef {
  char sign = 'G';
  int line = 2;
  int octaveChange = 0;
  bool operator==(const Clef& other) const {
    return sign == other.sign && line == other.line && octaveChange == other.octaveChange;
  }
};

// The clefs a score uses, by index; index 0 is always the treble clef.
class ClefTable {
 public:
  ClefTable() : clefs_{Clef{}} {}
  // The index of the clef, added when new.
  int IndexOf(const Clef& clef);
  const std::vector<Clef>& Clefs() const { return clefs_; }

 private:
  std::vector<Clef> clefs_;
};

// A clef's definition record: the diatonic steps from C4 to the middle line
// of a five-line staff, and in the host's own bytes the sign, line and
// octave change.
EDTClefDef ClefDefinition(const Clef& clef);

}  // namespace host::musicxml
