#include "host/validate/PluginTest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "host/api/ExportTable.h"
#include "host/document/Session.h"
#include "host/plugin/PluginModule.h"
#include "host/validate/GeneratedDocument.h"
#include "host/validate/Random.h"
#include "host/validate/RegionCheck.h"
#include "interface/HostTypes.h"

namespace host::validate {
namespace {

// A module that keeps offering items is broken; stop asking after this many.
constexpr int kMaxMenuItems = 256;
constexpr unsigned char kGuardByte = 0xA5;
constexpr unsigned char kFillByte = 0xCD;

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// A fixed-length text field as the host reads it: up to the first zero
// byte, or all of its bytes.
std::string Field(const char* field, std::size_t size, bool* terminated = nullptr) {
  const char* end = static_cast<const char*>(std::memchr(field, 0, size));
  if (terminated != nullptr) *terminated = end != nullptr;
  return std::string(field, end != nullptr ? static_cast<std::size_t>(end - field) : size);
}

// A record handed to the module inside a block of bytes: at an odd address
// when asked, with guard bytes after it.
template <typename Record>
class GuardedRecord {
 public:
  GuardedRecord(bool odd, unsigned char fill) : offset_(odd ? 1 : 0) {
    std::memset(bytes_, kGuardByte, sizeof bytes_);
    std::memset(bytes_ + offset_, fill, sizeof(Record));
  }
  Record* get() { return reinterpret_cast<Record*>(bytes_ + offset_); }
  void Set(const Record& record) { std::memcpy(bytes_ + offset_, &record, sizeof record); }
  bool GuardIntact() const {
    return std::all_of(bytes_ + offset_ + sizeof(Record), bytes_ + sizeof bytes_,
                       [](unsigned char b) { return b == kGuardByte; });
  }

 private:
  std::size_t offset_;
  unsigned char bytes_[2 * sizeof(Record) + 1];
};

struct MenuItem {
  std::string longName, shortName, description;
  bool operator==(const MenuItem&) const = default;
};

// Loads the module; a module that cannot be loaded is the finding.
std::unique_ptr<PluginModule> Load(const std::string& path, TestContext& report) {
  try {
    return std::make_unique<PluginModule>(path);
  } catch (const PluginError& error) {
    report.Find(FindingKind::kLoad, error.what());
    return nullptr;
  }
}

// The handshake and init; false (with the finding) when the module refuses.
bool Start(PluginModule& plugin, TestContext& report, std::uint32_t* answered = nullptr) {
  const std::uint32_t version = plugin.Version(quavix::kInterfaceVersion);
  if (answered != nullptr) *answered = version;
  if (version == 0) {
    report.Find(FindingKind::kHandshake, "the module answered version 0: it refuses the host");
    return false;
  }
  if (version > quavix::kInterfaceVersion) {
    report.Find(FindingKind::kHandshake, "the module answered version " + Hex(version) +
                                             ", newer than the host's " + Hex(quavix::kInterfaceVersion));
  }
  std::uint32_t flags = 0;
  if (plugin.Init(&flags) == 0) {
    report.Find(FindingKind::kInit, "the module's init failed (answered 0)");
    return false;
  }
  return true;
}

// Every violation of the host's contract since the last check.
void CheckContract(TestContext& report, const char* when) {
  Session& session = Session::Current();
  if (!session.EndRun()) {
    for (const std::string& violation : session.Violations())
      report.Find(FindingKind::kContract, violation + " (" + when + ")");
  }
  session.Reset();
}

// Asks for every menu item; records at odd addresses filled with non-zero
// bytes when odd. The findings: no item, an item without a long name, a
// write past the record, too many items.
std::vector<MenuItem> Enumerate(PluginModule& plugin, TestContext& report, bool odd) {
  std::vector<MenuItem> items;
  for (int index = 0; index < kMaxMenuItems; ++index) {
    GuardedRecord<EMENUITEM> record(odd, odd ? kFillByte : 0);
    if (plugin.Enumerate(index, record.get()) == 0) return items;
    if (!record.GuardIntact())
      report.Find(FindingKind::kMenu,
                  "item " + std::to_string(index) + ": the module wrote past the menu record");
    EMENUITEM item;
    std::memcpy(&item, record.get(), sizeof item);
    bool terminated[3];
    MenuItem texts{Field(item.longName, sizeof item.longName, &terminated[0]),
                   Field(item.shortName, sizeof item.shortName, &terminated[1]),
                   Field(item.description, sizeof item.description, &terminated[2])};
    if (texts.longName.empty())
      report.Find(FindingKind::kMenu, "item " + std::to_string(index) + " has no long name");
    std::string note = "item " + std::to_string(index) + ": \"" + texts.longName + "\", \"" +
                       texts.shortName + "\", \"" + texts.description + "\"";
    if (!terminated[0] || !terminated[1] || !terminated[2])
      note += " (a field fills its 64 bytes and is cut there)";
    report.Note(note);
    // A field with no terminating zero held a text of 64 bytes or more: the
    // host shows its first 64, a host that reads it as a C string reads on.
    const std::pair<const char*, const std::string*> fields[] = {{"long name", &texts.longName},
                                                                 {"short name", &texts.shortName},
                                                                 {"description", &texts.description}};
    for (int field = 0; field < 3; ++field) {
      if (terminated[field]) continue;
      report.Warn("menu item " + std::to_string(index) + ": the " + fields[field].first +
                  " fills its 64-byte field with no terminating zero; a longer text is cut to \"" +
                  *fields[field].second + "\"");
    }
    items.push_back(texts);
  }
  report.Find(FindingKind::kMenu,
              "the module offers more than " + std::to_string(kMaxMenuItems) + " menu items");
  return items;
}

// How the host hands over records and lends frames for a test.
struct Shapes {
  bool oddRegion = false;  // the region record at an odd address, guarded
  bool oddFrames = false;  // lent arrays at odd addresses
};

// Loads the module and invokes it once per menu item on a fresh copy of
// the document, checking the host's contract and the notes outside the
// region after each. false when it never got as far as invoking.
bool InvokeEachItem(const std::string& path, const Document& document, const EREGION& region,
                    const Shapes& shapes, TestContext& report) {
  Session& session = Session::Current();
  session.Reset();
  std::unique_ptr<PluginModule> plugin = Load(path, report);
  if (!plugin || !Start(*plugin, report)) return false;
  int items = 0;
  while (items < kMaxMenuItems) {
    EMENUITEM item{};
    if (plugin->Enumerate(items, &item) == 0) break;
    ++items;
  }
  CheckContract(report, "before the first invoke");
  if (items == 0) {
    report.Skip("the module offers no menu item to invoke");
    return false;
  }
  for (int item = 0; item < items; ++item) {
    session.Reset();
    session.SetLendAtOddAddresses(shapes.oddFrames);
    session.Open(document);
    session.document().SetSelection(region);
    GuardedRecord<EREGION> passed(shapes.oddRegion, 0);
    passed.Set(region);
    plugin->Invoke(passed.get());
    const std::string when = "invoking menu item " + std::to_string(item);
    if (!passed.GuardIntact())
      report.Find(FindingKind::kRegion, "the module wrote past the region record (" + when + ")");
    session.EndRun();
    for (const std::string& violation : session.Violations())
      report.Find(FindingKind::kContract, violation + " (" + when + ")");
    for (const std::string& change : ChangesOutsideRegion(document, session.document(), region)) {
      report.Find(FindingKind::kOutsideRegion, change);
    }
    report.Note(when + ": " + std::to_string(ChangedEntries(document, session.document())) +
                " entries changed");
    session.Reset();
  }
  plugin->Terminate();
  CheckContract(report, "at terminate");
  return true;
}

void Describe(TestContext& report, const GeneratedDocument& generated, const EREGION& region) {
  report.Document(generated.description);
  report.Region(DescribeRegion(region));
}

// The module answers its menu: every item with its texts, the status.
void MenuTest(TestContext& test, bool odd) {
  std::unique_ptr<PluginModule> plugin = Load(test.pluginPath(), test);
  if (!plugin || !Start(*plugin, test)) return;
  const std::vector<MenuItem> items = Enumerate(*plugin, test, odd);
  if (items.empty()) test.Find(FindingKind::kMenu, "the module offers no menu item");
  test.Note("menu status " + std::to_string(plugin->GetMenuStatus()));
  plugin->Terminate();
  CheckContract(test, "from load to terminate");
}

// Each menu item invoked on a generated document, on a region of a kind.
void InvokeTest(TestContext& test, RegionKind kind) {
  const GeneratedDocument generated = GenerateDocument(DeriveSeed(test.seed(), "document"));
  const EREGION region = GenerateRegion(generated.document, kind, DeriveSeed(test.seed(), test.testName()));
  Describe(test, generated, region);
  InvokeEachItem(test.pluginPath(), generated.document, region, Shapes{}, test);
}

// Functions a module must not be left without mid-run: without them it
// cannot give frames back or close its edits, so the host would break its
// own side of the contract.
bool MayGoMissing(HostFn id) {
  switch (id) {
    case HostFn::FreeTGF:
    case HostFn::StartQuavixEdit:
    case HostFn::EndQuavixEdit:
    case HostFn::CancelQuavixEdit:
    case HostFn::StartMassEdit:
    case HostFn::EndMassEdit:
      return false;
    default:
      return true;
  }
}

// Runs the module once without faults on the whole of a generated document,
// to learn which host functions it calls and how often, then again with the
// fault that choose() injects (false: the test does not apply).
using CallCounts = std::array<int, quavix::kHostFunctionCount>;
void FaultTest(TestContext& test, const std::function<bool(const CallCounts&, Random&)>& choose) {
  Random random(DeriveSeed(test.seed(), test.testName()));
  ExportTable& table = ExportTable::Instance();
  const GeneratedDocument generated = GenerateDocument(DeriveSeed(test.seed(), "document"));
  const EREGION region = generated.document.WholeDocument();
  Describe(test, generated, region);
  table.Reset();
  table.SetCallLogging(false);
  if (!InvokeEachItem(test.pluginPath(), generated.document, region, Shapes{}, test)) return;
  CallCounts counts{};
  for (int i = 0; i < quavix::kHostFunctionCount; ++i)
    counts[static_cast<std::size_t>(i)] = table.CallCount(static_cast<HostFn>(i));
  table.Reset();
  table.SetCallLogging(false);
  if (!choose(counts, random)) return;
  InvokeEachItem(test.pluginPath(), generated.document, region, Shapes{}, test);
}

// One of the module's calls of a frame function fails.
void FailingCallTest(TestContext& test, HostFn failing) {
  FaultTest(test, [&test, failing](const CallCounts& counts, Random& random) {
    const int count = counts[static_cast<std::size_t>(failing)];
    if (count == 0) {
      test.Skip(std::string("the module never calls ") + quavix::HostFunctionName(failing));
      return false;
    }
    const int nth = random.Between(1, count);
    test.Fault(std::string(quavix::HostFunctionName(failing)) + " fails at call " + std::to_string(nth) +
               " of " + std::to_string(count));
    ExportTable::Instance().FailNthCall(failing, nth);
    return true;
  });
}

// The records handed over and lent at odd addresses.
void OddRecordsTest(TestContext& test, RegionKind kind) {
  DocumentOptions options;
  options.oddRecords = true;
  const GeneratedDocument generated = GenerateDocument(DeriveSeed(test.seed(), "document.odd"), options);
  const EREGION region = GenerateRegion(generated.document, kind, DeriveSeed(test.seed(), test.testName()));
  Describe(test, generated, region);
  test.Fault("the region record and the lent frames' arrays at odd addresses");
  InvokeEachItem(test.pluginPath(), generated.document, region, Shapes{true, true}, test);
}

// Level 1: the module loads, answers and unloads.

const PluginTest kLoad{"load", 1, [](TestContext& test) {
                         std::unique_ptr<PluginModule> plugin = Load(test.pluginPath(), test);
                         if (!plugin) return;
                         std::uint32_t version = 0;
                         if (Start(*plugin, test, &version)) test.Note("version " + Hex(version));
                         plugin->Terminate();
                         CheckContract(test, "from load to terminate");
                       }};

const PluginTest kMenu{"menu", 1, [](TestContext& test) { MenuTest(test, false); }};

// Load and unload twice: the second time must answer as the first.
const PluginTest kReload{"reload", 1, [](TestContext& test) {
                           struct Answers {
                             std::uint32_t version = 0;
                             std::vector<MenuItem> items;
                             std::int32_t status = 0;
                           } answers[2];
                           for (Answers& pass : answers) {
                             std::unique_ptr<PluginModule> plugin = Load(test.pluginPath(), test);
                             if (!plugin || !Start(*plugin, test, &pass.version)) return;
                             pass.items = Enumerate(*plugin, test, false);
                             pass.status = plugin->GetMenuStatus();
                             plugin->Terminate();
                             CheckContract(test, &pass == &answers[0] ? "first load" : "second load");
                           }
                           if (answers[1].version != answers[0].version) {
                             test.Find(FindingKind::kReload, "loaded again, the module answered version " +
                                                                 Hex(answers[1].version) + " instead of " +
                                                                 Hex(answers[0].version));
                           }
                           if (answers[1].items != answers[0].items) {
                             test.Find(FindingKind::kReload, "loaded again, the module offers " +
                                                                 std::to_string(answers[1].items.size()) +
                                                                 " menu items that differ from the " +
                                                                 std::to_string(answers[0].items.size()) +
                                                                 " it offered first");
                           }
                           if (answers[1].status != answers[0].status) {
                             test.Find(FindingKind::kReload, "loaded again, the menu status differs");
                           }
                         }};

// Level 2: the command on generated documents.

const PluginTest kInvokeWhole{"invoke.whole", 2,
                              [](TestContext& test) { InvokeTest(test, RegionKind::kWhole); }};
const PluginTest kInvokePartial{"invoke.partial", 2,
                                [](TestContext& test) { InvokeTest(test, RegionKind::kPartial); }};

// Level 3: regions at their edges.

const PluginTest kInvokeEmpty{"invoke.empty", 3,
                              [](TestContext& test) { InvokeTest(test, RegionKind::kEmpty); }};
const PluginTest kInvokeReversed{"invoke.reversed", 3,
                                 [](TestContext& test) { InvokeTest(test, RegionKind::kReversed); }};
const PluginTest kInvokeCell{"invoke.cell", 3,
                             [](TestContext& test) { InvokeTest(test, RegionKind::kCell); }};

// Level 4: the host's faults.

const PluginTest kFaultLoad{"fault.load", 4,
                            [](TestContext& test) { FailingCallTest(test, HostFn::LoadTGF); }};
const PluginTest kFaultSave{"fault.save", 4,
                            [](TestContext& test) { FailingCallTest(test, HostFn::SaveTGF); }};
const PluginTest kFaultInsert{"fault.insert", 4,
                              [](TestContext& test) { FailingCallTest(test, HostFn::InsertEXENTRY); }};

// One host function the module called is missing.
const PluginTest kFaultMissing{
    "fault.missing", 4, [](TestContext& test) {
      FaultTest(test, [&test](const CallCounts& counts, Random& random) {
        std::vector<HostFn> called;
        for (int i = 0; i < quavix::kHostFunctionCount; ++i) {
          if (counts[static_cast<std::size_t>(i)] > 0 && MayGoMissing(static_cast<HostFn>(i)))
            called.push_back(static_cast<HostFn>(i));
        }
        if (called.empty()) {
          test.Skip("the module calls no host function it could do without");
          return false;
        }
        const HostFn missing =
            called[static_cast<std::size_t>(random.Below(static_cast<int>(called.size())))];
        test.Fault(std::string(quavix::HostFunctionName(missing)) + " is missing (called " +
                   std::to_string(counts[static_cast<std::size_t>(missing)]) + " times without faults)");
        ExportTable::Instance().Withhold(missing);
        return true;
      });
    }};

// More layers than four, partly filled, a third of them hidden.
const PluginTest kFaultLayers{"fault.layers", 4, [](TestContext& test) {
                                Random random(DeriveSeed(test.seed(), test.testName()));
                                DocumentOptions options;
                                options.maxLayers = random.Between(33, 100);
                                const GeneratedDocument generated =
                                    GenerateDocument(DeriveSeed(test.seed(), "document.layers"), options);
                                const EREGION region = generated.document.WholeDocument();
                                Describe(test, generated, region);
                                test.Fault("FX_GetMaxLayers answers " + std::to_string(options.maxLayers));
                                InvokeEachItem(test.pluginPath(), generated.document, region, Shapes{}, test);
                              }};

// Level 5: records in odd but legal shapes.

const PluginTest kOddRecords{"odd.records", 5,
                             [](TestContext& test) { OddRecordsTest(test, RegionKind::kWhole); }};
const PluginTest kOddPartial{"odd.partial", 5,
                             [](TestContext& test) { OddRecordsTest(test, RegionKind::kPartial); }};
const PluginTest kOddMenu{"odd.menu", 5, [](TestContext& test) { MenuTest(test, true); }};

}  // namespace
}  // namespace host::validate
