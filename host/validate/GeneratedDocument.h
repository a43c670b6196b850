// Documents and regions the validator hands a plug-in, made from a seed:
// staves whose IDs are not contiguous, several layers with some hidden,
// empty frames, rests, chords of 1 to 12 notes and tuplets; regions whole,
// partial, empty and reversed. The same seed makes the same document on
// every platform.
#pragma once

#include <cstdint>
#include <string>

#include "host/document/Document.h"
#include "interface/HostRecords.h"

namespace host::validate {

// The length of every generated measure (4/4), in EDU.
inline constexpr std::int32_t kMeasureLength = 4096;

struct DocumentOptions {
  // Records in odd but legal shapes: notes out of pitch order with sparse
  // IDs, twelve-note chords, entry numbers far above the others.
  bool oddRecords = false;
  // More layers than the usual four (the extra ones partly filled, partly
  // hidden); 4 for the usual.
  int maxLayers = kDefaultMaxLayers;
};

struct GeneratedDocument {
  Document document;
  std::string description;  // staves, measures, layers, what the entries are
};

GeneratedDocument GenerateDocument(std::uint64_t seed, const DocumentOptions& options = {});

enum class RegionKind {
  kWhole,     // every staff and measure
  kPartial,   // a run of staves and measures, cut at positions
  kEmpty,     // nothing: the zero record, or a point no entry starts at
  kReversed,  // ends before it starts: staves, measures or positions
  kCell,      // the last staff in the last measure, cut at positions
};
const char* RegionKindName(RegionKind kind);

EREGION GenerateRegion(const Document& document, RegionKind kind, std::uint64_t seed);
std::string DescribeRegion(const EREGION& region);

// Whether the entry at this slot, measure and position lies in the region:
// within its slots and measures, not before its start position in its first
// measure nor after its end position in its last. A reversed region holds
// nothing.
bool InRegion(const EREGION& region, int slot, int measure, std::int32_t position);

}  // namespace host::validate
