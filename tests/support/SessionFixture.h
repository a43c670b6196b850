// The base of every fixture that runs against the substitute host: each test
// starts and ends with no document, no lent frames, no open edits and no
// violations. What the host writes for the user (message boxes and alerts)
// is kept in `messages`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/document/DocumentBuilder.h"
#include "host/document/Session.h"
#include "support/TestInputs.h"

namespace qxtest {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Session::Current().Reset();
    host::Session::Current().SetMessageOutput(&messages);
  }
  void TearDown() override { host::Session::Current().Reset(); }

  host::Session& session() { return host::Session::Current(); }
  host::Document& document() { return session().document(); }
  void Open(const host::DocumentBuilder& builder) { session().Open(builder.Build()); }

  std::ostringstream messages;
};

inline bool SameBytes(const EXENTRY* entries, int count, const std::vector<EXENTRY>& expected) {
  return count == static_cast<int>(expected.size()) &&
         (count == 0 || std::memcmp(entries, expected.data(), expected.size() * sizeof(EXENTRY)) == 0);
}

inline std::vector<std::uint32_t> EntryNumbers(const EXENTRY* entries, int count) {
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(entries[i].entryNumber);
  return numbers;
}

inline std::vector<std::uint32_t> EntryNumbers(const std::vector<EXENTRY>& entries) {
  return EntryNumbers(entries.data(), static_cast<int>(entries.size()));
}

// Everything a module can change in a document, as bytes: every cell's
// entries and tuplets, and every data record with its tag and key.
inline std::string DocumentBytes(const host::Document& document) {
  const auto bytes = [](const void* data, std::size_t size) {
    return std::string(static_cast<const char*>(data), size);
  };
  std::string all;
  for (int slot = 1; slot <= document.StaffCount(); ++slot) {
    const int staff = document.StaffAtSlot(slot);
    for (int measure = 1; measure <= document.MeasureCount(); ++measure) {
      for (int layer = 0; layer < document.MaxLayers(); ++layer) {
        const auto& entries = document.Entries(staff, measure, layer);
        const auto& tuplets = document.Tuplets(staff, measure, layer);
        all += "cell " + std::to_string(staff) + "/" + std::to_string(measure) + "/" + std::to_string(layer) + ":";
        all += bytes(entries.data(), entries.size() * sizeof(EXENTRY));
        all += bytes(tuplets.data(), tuplets.size() * sizeof(EXTUPLET));
      }
    }
  }
  for (const host::RecordStore::Record& record : document.Records().All()) {
    all += "record " + std::to_string(record.tag) + ":" + bytes(record.key.data(), record.key.size()) + ":" +
           *record.body;
  }
  return all;
}

}  // namespace qxtest
