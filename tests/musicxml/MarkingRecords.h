// The markings of a score as a plug-in finds them in the host's records:
// each measure's expressions followed to their texts and staff lists, and
// each entry's articulations; and changes of them as a command makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/document/RecordStore.h"
#include "host/musicxml/ScoreMarkings.h"
#include "interface/RecordTags.h"
#include "interface/ScoreElementRecords.h"

namespace qxtest {

template <typename Record>
Record Get(const host::RecordStore& store, std::uint32_t tagValue, const host::RecordKey& key) {
  Record record{};
  const std::string* body = store.Find(tagValue, key);
  EXPECT_TRUE(body != nullptr && body->size() == sizeof record) << std::hex << tagValue;
  if (body != nullptr && body->size() >= sizeof record) std::memcpy(&record, body->data(), sizeof record);
  return record;
}

// An expression assignment as the test compares it: where it is, what it
// says, and the staves it reaches.
struct Expression {
  int position;
  int staff;
  std::string category;
  std::string text;
  std::vector<int> list;  // the staff list's staves; empty for none
  bool operator==(const Expression& o) const {
    return position == o.position && staff == o.staff && category == o.category && text == o.text && list == o.list;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Expression& e) {
  out << "{" << e.position << ", staff " << e.staff << ", " << e.category << " \"" << e.text << "\", list";
  for (int s : e.list) out << ' ' << s;
  return out << "}";
}

// The measure's expressions in incident order, followed from each
// assignment through its definition and text block to its text.
inline std::vector<Expression> ExpressionsOf(const host::RecordStore& store, int measure) {
  std::vector<Expression> found;
  for (std::int16_t incident = 0;; ++incident) {
    const host::RecordKey key = host::NumberedKey(static_cast<std::uint16_t>(measure), incident);
    if (store.Find(quavix::tag::kExpression, key) == nullptr) break;
    const auto assignment = Get<EDTExpression>(store, quavix::tag::kExpression, key);
    const auto definition =
        Get<EDTTextExpressionDef>(store, quavix::tag::kTextExpressionDef, host::NumberedKey(assignment.textExpressionDef));
    const auto block = Get<EDTTextBlock2004>(store, quavix::tag::kTextBlock, host::NumberedKey(definition.textBlock));
    const std::string* text =
        store.Find(quavix::tag::kExpressionText, host::NumberedKey(static_cast<std::uint16_t>(block.rawTextNumber)));
    EXPECT_NE(text, nullptr);
    EXPECT_TRUE(text == nullptr || (!text->empty() && text->back() == '\0')) << "a text ends with its NUL";
    Expression e{assignment.positionHigh * 65536 + assignment.positionLow, assignment.staff,
                 definition.category == quavix::textexpressioncategory::kDynamics ? "dynamics" : "words",
                 text == nullptr ? "" : text->c_str(), {}};
    for (std::int16_t i = 0; assignment.staffList != 0; ++i) {
      const std::string* element = store.Find(quavix::tag::kStaffList1, host::NumberedKey(assignment.staffList, i));
      if (element == nullptr) break;
      e.list.push_back(Get<EDTStaffListElement>(store, quavix::tag::kStaffList1, host::NumberedKey(assignment.staffList, i)).staff);
    }
    found.push_back(e);
  }
  return found;
}

// The definition numbers of an entry's articulations, in incident order.
inline std::vector<int> ArticulationsOf(const host::RecordStore& store, std::uint32_t entry) {
  std::vector<int> definitions;
  for (std::uint16_t i = 0;; ++i) {
    const std::string* body = store.Find(quavix::tag::kArticulation, host::EntryDetailKey(entry, i));
    if (body == nullptr || body->size() < sizeof(EDTArticulation)) break;
    EDTArticulation record;
    std::memcpy(&record, body->data(), sizeof record);
    definitions.push_back(record.definition);
  }
  return definitions;
}

// Gives an entry these articulations, as a command does: its records
// replaced by one per definition.
inline void SetArticulations(host::RecordStore& store, std::uint32_t entry, const std::vector<int>& definitions) {
  while (store.Erase(quavix::tag::kArticulation, host::EntryDetailKey(entry, 0))) {
  }
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    EDTArticulation record{};
    record.definition = static_cast<std::uint16_t>(definitions[i]);
    store.Put(quavix::tag::kArticulation, host::EntryDetailKey(entry, static_cast<std::uint16_t>(i)),
              std::string(reinterpret_cast<const char*>(&record), sizeof record));
  }
}

}  // namespace qxtest
