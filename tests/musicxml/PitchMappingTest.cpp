/*
 * Checks the mapping between written pitches (letter, alteration, octave) and the host's pitch
 * numbers in a key. In the host form, the displacement counts letter steps from the key's tonic
 * letter in octave four. Raise/lower is the alteration beyond what the key signature gives that
 * letter. Fixed cases, a sweep of host numbers over keys of up to nine sharps or flats, the text
 * form of pitches and the packed key value are each checked both ways.
 */
#include "host/musicxml/PitchMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using host::musicxml::HostPitch;
using host::musicxml::Key;
using host::musicxml::ToHostPitch;
using host::musicxml::ToWrittenPitch;
using host::musicxml::WrittenPitch;

TEST(PitchMappingTest, WrittenPitchesMapToStepsFromTheTonicInOctaveFour) {
  struct Case {
    Key key;
    WrittenPitch written;
    HostPitch host;
  };
  // Each case is read both ways. In G major ({1, false}) an F natural in octave 5 is six letters
  // above G4, and the key already sharpens F, so it is {6, -1}. B sharp 3 is five letters below G4
  // and one sharp above the key's plain B, so it is {-5, 1}. C0 in C major is four octaves of
  // seven letters below C4, so it is -28.
  const Case cases[] = {
      {{0, false}, {'C', 0, 4}, {0, 0}},   {{0, false}, {'B', 0, 3}, {-1, 0}},
      {{0, false}, {'C', 0, 5}, {7, 0}},   {{1, false}, {'G', 0, 4}, {0, 0}},
      {{1, false}, {'F', 1, 5}, {6, 0}},   {{1, false}, {'F', 0, 5}, {6, -1}},
      {{1, false}, {'B', 1, 3}, {-5, 1}},  {{-3, false}, {'E', -1, 4}, {0, 0}},
      {{-3, false}, {'E', 0, 4}, {0, 1}},  {{-3, false}, {'F', 0, 4}, {1, 0}},
      {{0, true}, {'A', 0, 4}, {0, 0}},    {{-1, true}, {'D', 0, 4}, {0, 0}},
      {{-1, true}, {'B', -1, 3}, {-2, 0}}, {{7, false}, {'C', 1, 4}, {0, 0}},
      {{8, false}, {'F', 2, 4}, {-1, 0}},  {{-7, false}, {'C', -1, 5}, {7, 0}},
      {{2, false}, {'C', -1, 5}, {6, -2}}, {{0, false}, {'C', 0, 0}, {-28, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written.step << c.written.alter << c.written.octave << " in "
                                    << c.key.fifths << (c.key.minor ? " minor" : " major"));
    // Both directions are checked against the table, not only as a round trip, so two mappings
    // that are wrong in matching ways still fail.
    const HostPitch host = ToHostPitch(c.written, c.key);
    EXPECT_EQ(host.displacement, c.host.displacement);
    EXPECT_EQ(host.raiseLower, c.host.raiseLower);
    const WrittenPitch back = ToWrittenPitch(c.host, c.key);
    EXPECT_EQ(back.step, c.written.step);
    EXPECT_EQ(back.alter, c.written.alter);
    EXPECT_EQ(back.octave, c.written.octave);
  }
}

// The host spells a note as the tonic's letter moved up by the
// displacement, and its alteration as raise/lower plus what the key gives
// the letter: the other direction, from the host's numbers.
TEST(PitchMappingTest, SpellingFromTheHostsNumbersAndBackIsExact) {
  // Fifths beyond ±7 take in keys whose signature gives double alterations, as in the {8, false}
  // case above, where the key gives F an alteration of 2.
  for (int fifths = -9; fifths <= 9; ++fifths) {
    for (bool minor : {false, true}) {
      const Key key{fifths, minor};
      for (int displacement = -40; displacement <= 40; ++displacement) {
        for (int raiseLower = -3; raiseLower <= 3; ++raiseLower) {
          const WrittenPitch written = ToWrittenPitch({displacement, raiseLower}, key);
          const int root = host::musicxml::TonicLetterIndex(key);
          // The letter index counts from 0 for A, and the double modulo keeps it in 0..6 for
          // negative sums. For example, C major's tonic index 2 with displacement -3 gives (-1 % 7
          // + 7) % 7 = 6, which is G.
          const int letter = ((root + displacement) % 7 + 7) % 7;
          ASSERT_EQ(written.step, 'A' + letter) << fifths << " " << displacement;
          ASSERT_EQ(written.alter, raiseLower + host::musicxml::KeyAlteration(key, letter));
          const HostPitch back = ToHostPitch(written, key);
          ASSERT_EQ(back.displacement, displacement);
          ASSERT_EQ(back.raiseLower, raiseLower);
        }
      }
    }
  }
  // Dropping a written note by an octave keeps its letter and alteration.
  const Key g{1, false};
  // B sharp 3 in G major is {-5, 1}. Seven fewer steps must give the same letter an octave lower,
  // with an alteration that does not change with the octave.
  HostPitch bSharp = ToHostPitch({'B', 1, 3}, g);
  bSharp.displacement -= 7;
  const WrittenPitch dropped = ToWrittenPitch(bSharp, g);
  EXPECT_EQ(dropped.step, 'B');
  EXPECT_EQ(dropped.alter, 1);
  EXPECT_EQ(dropped.octave, 2);
}

// The texts tests write pitches in: every pitch a score holds reads back
// from its text, and nothing else reads as a pitch.
TEST(PitchMappingTest, ScientificPitchTextsReadBackAndNothingElseReads) {
  for (char step = 'A'; step <= 'G'; ++step) {
    for (int alter = -3; alter <= 3; ++alter) {
      for (int octave = -1; octave <= 10; ++octave) {
        const WrittenPitch pitch{step, alter, octave};
        const std::string text = host::musicxml::ScientificPitch(pitch);
        const std::optional<WrittenPitch> back = host::musicxml::ParseScientificPitch(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(back->step, step) << text;
        EXPECT_EQ(back->alter, alter) << text;
        EXPECT_EQ(back->octave, octave) << text;
      }
    }
  }
  // Each of these texts must be rejected as a whole, not read in part. They include an empty text,
  // a missing octave, a letter outside A–G or in lowercase, mixed accidentals, and stray spaces,
  // signs or fractions.
  for (const char* text : {"", "C", "H4", "c4", "C#", "Cb#4", "C#b4", "C 4", "C4 ", " C4", "C+4", "C-",
                           "C--1", "C123", "C4.5", "C##########4", "Cx4"}) {
    EXPECT_FALSE(host::musicxml::ParseScientificPitch(text).has_value()) << '"' << text << '"';
  }
}

// A measure record's key value and the key it stands for, both ways.
TEST(PitchMappingTest, KeyValuesReadBackAsTheirKeys) {
  for (int fifths = -7; fifths <= 7; ++fifths) {
    for (bool minor : {false, true}) {
      // Minor keys set bit 0x0100 of the value. Reading it back must give the same fifths for each
      // of -7..7, so negative fifths survive the packing.
      const std::uint16_t value = host::musicxml::KeyValue({fifths, minor});
      EXPECT_EQ(value & 0x0100, minor ? 0x0100 : 0);
      const Key back = host::musicxml::KeyOfValue(value);
      EXPECT_EQ(back.fifths, fifths);
      EXPECT_EQ(back.minor, minor);
    }
  }
}

}  // namespace
