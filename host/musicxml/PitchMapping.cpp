#include "host/musicxml/PitchMapping.h"

#include <cstdlib>

namespace host::musicxml {
namespace {

constexpr int kLettersPerOctave = 7;
constexpr int kTonicOctave = 4;

int FloorMod(int value, int modulus) {
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

int FloorDiv(int value, int divisor) { return (value - FloorMod(value, divisor)) / divisor; }

// Letter index from A (0..6) to steps above C (0..6), and back.
int StepsAboveC(int letterIndexFromA) { return FloorMod(letterIndexFromA - 2, kLettersPerOctave); }
int LetterIndexFromA(int stepsAboveC) { return FloorMod(stepsAboveC + 2, kLettersPerOctave); }

// A note's diatonic number: octave * 7 + steps above C.
int Diatonic(int letterIndexFromA, int octave) {
  return octave * kLettersPerOctave + StepsAboveC(letterIndexFromA);
}

}  // namespace

int TonicLetterIndex(const Key& key) {
  // The host's tables: by the number of sharps, or 7 minus the flats, 0 to 7.
  static constexpr int kMajor[8] = {2, 6, 3, 0, 4, 1, 5, 2};
  static constexpr int kMinor[8] = {0, 4, 1, 5, 2, 6, 3, 0};
  const int index = key.fifths < 0 ? 7 - (-key.fifths) % 7 : key.fifths % 7;
  return key.minor ? kMinor[index] : kMajor[index];
}

int KeyAlteration(const Key& key, int letterIndex) {
  int alteration = 0;
  if (key.fifths > 0) {
    for (int i = 0; i < key.fifths; ++i) alteration += (5 + 4 * i) % 7 == letterIndex ? 1 : 0;
  } else {
    for (int i = 0; i < -key.fifths; ++i) alteration -= (1 + 3 * i) % 7 == letterIndex ? 1 : 0;
  }
  return alteration;
}

HostPitch ToHostPitch(const WrittenPitch& pitch, const Key& key) {
  const int letter = pitch.step - 'A';
  const int tonic = Diatonic(TonicLetterIndex(key), kTonicOctave);
  return HostPitch{Diatonic(letter, pitch.octave) - tonic, pitch.alter - KeyAlteration(key, letter)};
}

WrittenPitch ToWrittenPitch(const HostPitch& pitch, const Key& key) {
  const int diatonic = Diatonic(TonicLetterIndex(key), kTonicOctave) + pitch.displacement;
  const int letter = LetterIndexFromA(FloorMod(diatonic, kLettersPerOctave));
  return WrittenPitch{static_cast<char>('A' + letter), pitch.raiseLower + KeyAlteration(key, letter),
                      FloorDiv(diatonic, kLettersPerOctave)};
}

std::uint16_t KeyValue(const Key& key) {
  return static_cast<std::uint16_t>((key.fifths & 0xFF) | (key.minor ? 0x0100 : 0));
}

Key KeyOfValue(std::uint16_t value) {
  return Key{static_cast<std::int8_t>(value & 0xFF), (value & 0x0100) != 0};
}

std::string ScientificPitch(const WrittenPitch& pitch) {
  std::string text(1, pitch.step);
  for (int i = 0; i < pitch.alter; ++i) text += '#';
  for (int i = 0; i > pitch.alter; --i) text += 'b';
  if (pitch.octave >= 0 && pitch.octave <= 9) {
    text += static_cast<char>('0' + pitch.octave);  // every change of every note comes through here
  } else {
    text += std::to_string(pitch.octave);
  }
  return text;
}

std::optional<WrittenPitch> ParseScientificPitch(std::string_view text) {
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  WrittenPitch pitch;
  pitch.step = text[0];
  std::size_t at = 1;
  const char accidental = at < text.size() && (text[at] == '#' || text[at] == 'b') ? text[at] : 0;
  // A count of accidentals past any real alteration cannot be meant.
  constexpr int kMostAccidentals = 9;
  for (; at < text.size() && text[at] == accidental; ++at) {
    if (std::abs(pitch.alter) == kMostAccidentals) return std::nullopt;
    pitch.alter += accidental == '#' ? 1 : -1;
  }
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  // Octaves of more than two digits are no pitch anyone writes.
  if (at == text.size() || text.size() - at > 2) return std::nullopt;
  int octave = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    octave = octave * 10 + (text[at] - '0');
  }
  pitch.octave = negative ? -octave : octave;
  return pitch;
}

namespace {

// Steps from C4 to the middle line of a five-line staff with this clef.
int MiddleLineSteps(const Clef& clef) {
  int reference = 6;  // the treble clef's B4, for clefs without a pitch
  int line = 3;
  if (clef.sign == 'G')
    reference = 4, line = clef.line;  // G4
  else if (clef.sign == 'F')
    reference = -4, line = clef.line;  // F3
  else if (clef.sign == 'C')
    reference = 0, line = clef.line;  // C4
  return reference + 2 * (3 - line) + 7 * clef.octaveChange;
}

}  // namespace

int ClefTable::IndexOf(const Clef& clef) {
  for (std::size_t i = 0; i < clefs_.size(); ++i) {
    if (clefs_[i] == clef) return static_cast<int>(i);
  }
  clefs_.push_back(clef);
  return static_cast<int>(clefs_.size()) - 1;
}

EDTClefDef ClefDefinition(const Clef& clef) {
  EDTClefDef record{};
  record.displacementOffset = static_cast<std::int16_t>(MiddleLineSteps(clef));
  // The host's own bytes say which clef it is.
  record.reserved2[0] = static_cast<std::uint8_t>(clef.sign);
  record.reserved2[1] = static_cast<std::uint8_t>(clef.line);
  record.reserved2[2] = static_cast<std::uint8_t>(clef.octaveChange);
  return record;
}

}  // namespace host::musicxml
