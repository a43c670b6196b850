/*
 * Runs one validator test against a plug-in module inside the current process and writes its
 * results as prefixed report lines. RunTest resets the shared Session and ExportTable, picks a
 * load, menu, reload, invoke, fault or odd-address test by name, and ends with a done line. The
 * tests share Load and Start for the handshake, Enumerate for menu items, and InvokeEachItem,
 * which invokes every menu item on a fresh session over a generated document and checks the
 * contract, the guard bytes and changes outside the region. Fault tests first run cleanly to count
 * host calls, then run again with one call failed or one function withheld.
 */
#include "host/validate/Cases.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>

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
// Written around each record handed to the module; any other value found after the record means
// the module wrote past it.
constexpr unsigned char kGuardByte = 0xA5;
// Fills odd-address menu records before the module writes, so a field the module leaves unwritten
// reads as a full, unterminated field rather than an empty one.
constexpr unsigned char kFillByte = 0xCD;

// Listed in run order and searched by FindTest; RunTest dispatches on the same names, and a name
// outside the load, menu, reload, invoke. and fault. cases falls through to OddTest.
const std::vector<TestInfo> kTests = {
    {"load", 1},           {"menu", 1},          {"reload", 1},
    {"invoke.whole", 2},   {"invoke.partial", 2},
    {"invoke.empty", 3},   {"invoke.reversed", 3}, {"invoke.cell", 3},
    {"fault.load", 4},     {"fault.save", 4},    {"fault.insert", 4}, {"fault.missing", 4}, {"fault.layers", 4},
    {"odd.records", 5},    {"odd.partial", 5},   {"odd.menu", 5},
};

// Every line carries kReportPrefix, so report lines can be told apart from other output on the
// same stream.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Line(const char* what, const std::string& text) {
    // Newlines and carriage returns become spaces, so a multi-line message from a module or an
    // exception still yields exactly one report line; an empty text leaves no trailing space, as
    // in the bare done line.
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    std::replace(flat.begin(), flat.end(), '\r', ' ');
    out_ << kReportPrefix << what << (flat.empty() ? "" : " ") << flat << std::endl;  // flushed: a crash may follow
  }
  void Finding(const std::string& kind, const std::string& text) { Line("finding", kind + ": " + text); }
  void Note(const std::string& text) { Line("note", text); }

 private:
  std::ostream& out_;
};

// Eight zero-padded hex digits: 65538 becomes 0x00010002, ten characters plus the terminator in
// the 16-byte buffer.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// A fixed-length text field as the host reads it: up to the first zero
// byte, or all of its bytes.
std::string Field(const char* field, std::size_t size, bool* terminated = nullptr) {
  // For a 64-byte field holding "Abc" then a zero byte, the result is "Abc" with terminated true;
  // with no zero byte all 64 bytes are kept and terminated is false.
  const char* end = static_cast<const char*>(std::memchr(field, 0, size));
  if (terminated != nullptr) *terminated = end != nullptr;
  return std::string(field, end != nullptr ? static_cast<std::size_t>(end - field) : size);
}

// A record handed to the module inside a block of bytes: at an odd address
// when asked, with guard bytes after it.
template <typename Record>
class GuardedRecord {
 public:
  // Only the record's own bytes get the fill; every byte before and after it keeps the guard
  // value.
  GuardedRecord(bool odd, unsigned char fill) : offset_(odd ? 1 : 0) {
    std::memset(bytes_, kGuardByte, sizeof bytes_);
    std::memset(bytes_ + offset_, fill, sizeof(Record));
  }
  // When odd, the pointer is misaligned for Record, so readers copy the bytes out with memcpy
  // before touching fields.
  Record* get() { return reinterpret_cast<Record*>(bytes_ + offset_); }
  void Set(const Record& record) { std::memcpy(bytes_ + offset_, &record, sizeof record); }
  bool GuardIntact() const {
    // Checks only the bytes after the record. For a 10-byte record the block is 21 bytes: even,
    // bytes 10 to 20 are checked; odd, the record sits at 1 to 10 and bytes 11 to 20 are checked.
    return std::all_of(bytes_ + offset_ + sizeof(Record), bytes_ + sizeof bytes_,
                       [](unsigned char b) { return b == kGuardByte; });
  }

 private:
  std::size_t offset_;
  unsigned char bytes_[2 * sizeof(Record) + 1];
};

struct MenuItem {
  std::string longName, shortName, description;
  // ReloadTest compares whole lists of these, so two loads must give identical texts in identical
  // order.
  bool operator==(const MenuItem&) const = default;
};

// Loads the module; a module that cannot be loaded is the finding.
std::unique_ptr<PluginModule> Load(const std::string& path, Report& report) {
  // Only PluginError is caught here; its message becomes the load finding and the caller gets a
  // null pointer.
  try {
    return std::make_unique<PluginModule>(path);
  } catch (const PluginError& error) {
    report.Finding("load", error.what());
    return nullptr;
  }
}

// The handshake and init; false (with the finding) when the module refuses.
bool Start(PluginModule& plugin, Report& report, std::uint32_t* answered = nullptr) {
  const std::uint32_t version = plugin.Version(quavix::kInterfaceVersion);
  if (answered != nullptr) *answered = version;
  if (version == 0) {
    report.Finding("handshake", "the module answered version 0: it refuses the host");
    return false;
  }
  // A newer answer is reported but does not stop the test; init still follows.
  if (version > quavix::kInterfaceVersion) {
    report.Finding("handshake", "the module answered version " + Hex(version) + ", newer than the host's " +
                                    Hex(quavix::kInterfaceVersion));
  }
  std::uint32_t flags = 0;
  if (plugin.Init(&flags) == 0) {
    report.Finding("init", "the module's init failed (answered 0)");
    return false;
  }
  return true;
}

// Every violation of the host's contract since the last check.
void CheckContract(Report& report, const char* when) {
  Session& session = Session::Current();
  // Violations are listed only when EndRun answers false; the session is reset either way before
  // the caller goes on.
  if (!session.EndRun()) {
    for (const std::string& violation : session.Violations()) report.Finding("contract", violation + " (" + when + ")");
  }
  session.Reset();
}

// Asks for every menu item; records at odd addresses filled with non-zero
// bytes when odd. The findings: no item, an item without a long name, a
// write past the record, too many items.
std::vector<MenuItem> Enumerate(PluginModule& plugin, Report& report, bool odd) {
  std::vector<MenuItem> items;
  // Indices are asked in order from 0; the first one answered with 0 ends the menu, and reaching
  // kMaxMenuItems without that falls through to the finding below.
  for (int index = 0; index < kMaxMenuItems; ++index) {
    GuardedRecord<EMENUITEM> record(odd, odd ? kFillByte : 0);
    if (plugin.Enumerate(index, record.get()) == 0) return items;
    if (!record.GuardIntact()) report.Finding("menu", "item " + std::to_string(index) + ": the module wrote past the menu record");
    EMENUITEM item;
    // Copied into an aligned EMENUITEM before its fields are read, since the record may sit at an
    // odd address.
    std::memcpy(&item, record.get(), sizeof item);
    bool terminated[3];
    MenuItem texts{Field(item.longName, sizeof item.longName, &terminated[0]),
                   Field(item.shortName, sizeof item.shortName, &terminated[1]),
                   Field(item.description, sizeof item.description, &terminated[2])};
    if (texts.longName.empty()) report.Finding("menu", "item " + std::to_string(index) + " has no long name");
    std::string note = "item " + std::to_string(index) + ": \"" + texts.longName + "\", \"" + texts.shortName + "\", \"" +
                       texts.description + "\"";
    if (!terminated[0] || !terminated[1] || !terminated[2]) note += " (a field fills its 64 bytes and is cut there)";
    report.Note(note);
    items.push_back(texts);
  }
  report.Finding("menu", "the module offers more than " + std::to_string(kMaxMenuItems) + " menu items");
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
bool InvokeEachItem(const std::string& path, const Document& document, const EREGION& region, const Shapes& shapes,
                    Report& report) {
  Session& session = Session::Current();
  session.Reset();
  std::unique_ptr<PluginModule> plugin = Load(path, report);
  if (!plugin || !Start(*plugin, report)) return false;
  // This pass only counts items, with a zeroed, aligned record; guard bytes and texts are checked
  // by Enumerate in the menu tests, not here.
  int items = 0;
  while (items < kMaxMenuItems) {
    EMENUITEM item{};
    if (plugin->Enumerate(items, &item) == 0) break;
    ++items;
  }
  // Violations from load, init and enumeration are reported here, apart from those of any invoke.
  CheckContract(report, "before the first invoke");
  if (items == 0) {
    report.Line("skip", "the module offers no menu item to invoke");
    return false;
  }
  for (int item = 0; item < items; ++item) {
    // Each item gets a reset session opened on the original document; the comparisons below are
    // against that const original, not against the previous item's result.
    session.Reset();
    session.SetLendAtOddAddresses(shapes.oddFrames);
    session.Open(document);
    // The region is given twice: as the document's selection and as a guarded copy passed to
    // Invoke, whose guard is checked afterwards.
    session.document().SetSelection(region);
    GuardedRecord<EREGION> passed(shapes.oddRegion, 0);
    passed.Set(region);
    plugin->Invoke(passed.get());
    const std::string when = "invoking menu item " + std::to_string(item);
    if (!passed.GuardIntact()) report.Finding("region", "the module wrote past the region record (" + when + ")");
    // Unlike CheckContract, the violations here are reported whatever EndRun answers.
    session.EndRun();
    for (const std::string& violation : session.Violations()) report.Finding("contract", violation + " (" + when + ")");
    // Each change outside the region is its own finding; the note then counts all changed entries,
    // since ChangedEntries is given no region.
    for (const std::string& change : ChangesOutsideRegion(document, session.document(), region)) {
      report.Finding("outside region", change);
    }
    report.Note(when + ": " + std::to_string(ChangedEntries(document, session.document())) + " entries changed");
    session.Reset();
  }
  // Terminate is called once, after every item, and the final check covers what follows the last
  // item's reset.
  plugin->Terminate();
  CheckContract(report, "at terminate");
  return true;
}

void Describe(Report& report, const GeneratedDocument& generated, const EREGION& region) {
  report.Line("document", generated.description);
  report.Line("region", DescribeRegion(region));
}

// Terminate runs even when Start failed, and the contract check covers the whole span.
int LoadTest(const std::string& path, Report& report) {
  std::unique_ptr<PluginModule> plugin = Load(path, report);
  if (!plugin) return 0;
  std::uint32_t version = 0;
  if (Start(*plugin, report, &version)) report.Note("version " + Hex(version));
  plugin->Terminate();
  CheckContract(report, "from load to terminate");
  plugin.reset();
  return 0;
}

int MenuTest(const std::string& path, Report& report, bool odd) {
  std::unique_ptr<PluginModule> plugin = Load(path, report);
  if (!plugin || !Start(*plugin, report)) return 0;
  const std::vector<MenuItem> items = Enumerate(*plugin, report, odd);
  if (items.empty()) report.Finding("menu", "the module offers no menu item");
  report.Note("menu status " + std::to_string(plugin->GetMenuStatus()));
  plugin->Terminate();
  CheckContract(report, "from load to terminate");
  return 0;
}

// Load and unload twice: the second time must answer as the first.
int ReloadTest(const std::string& path, Report& report) {
  struct Answers {
    std::uint32_t version = 0;
    std::vector<MenuItem> items;
    std::int32_t status = 0;
  } answers[2];
  // Each pass loads its own module and ends with Terminate; if either load or handshake fails, the
  // test returns without comparing anything.
  for (Answers& pass : answers) {
    std::unique_ptr<PluginModule> plugin = Load(path, report);
    if (!plugin || !Start(*plugin, report, &pass.version)) return 0;
    pass.items = Enumerate(*plugin, report, false);
    pass.status = plugin->GetMenuStatus();
    plugin->Terminate();
    CheckContract(report, &pass == &answers[0] ? "first load" : "second load");
  }
  if (answers[1].version != answers[0].version) {
    report.Finding("reload", "loaded again, the module answered version " + Hex(answers[1].version) + " instead of " +
                                 Hex(answers[0].version));
  }
  // Compared as ordered lists, so the same items in another order count as a difference.
  if (answers[1].items != answers[0].items) {
    report.Finding("reload", "loaded again, the module offers " + std::to_string(answers[1].items.size()) +
                                 " menu items that differ from the " + std::to_string(answers[0].items.size()) +
                                 " it offered first");
  }
  if (answers[1].status != answers[0].status) report.Finding("reload", "loaded again, the menu status differs");
  return 0;
}

int InvokeTest(const std::string& path, const std::string& name, RegionKind kind, std::uint64_t seed, Report& report) {
  // The document's seed depends on the run's seed and a fixed label, the region's on the test name
  // too, so invoke tests in one run can share a document while drawing different regions.
  const GeneratedDocument generated = GenerateDocument(DeriveSeed(seed, "document"));
  const EREGION region = GenerateRegion(generated.document, kind, DeriveSeed(seed, name));
  Describe(report, generated, region);
  InvokeEachItem(path, generated.document, region, Shapes{}, report);
  return 0;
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

// Runs the module once without faults to learn which host functions it
// calls and how often, then again with one fault.
int FaultTest(const std::string& path, const std::string& name, std::uint64_t seed, Report& report) {
  Random random(DeriveSeed(seed, name));
  ExportTable& table = ExportTable::Instance();
  // fault.layers injects no call fault and skips the counting run: the document's layer limit is
  // drawn with random.Between(33, 100) and the module is simply invoked.
  if (name == "fault.layers") {
    DocumentOptions options;
    options.maxLayers = random.Between(33, 100);
    const GeneratedDocument generated = GenerateDocument(DeriveSeed(seed, "document.layers"), options);
    const EREGION region = generated.document.WholeDocument();
    Describe(report, generated, region);
    report.Line("fault", "FX_GetMaxLayers answers " + std::to_string(options.maxLayers));
    InvokeEachItem(path, generated.document, region, Shapes{}, report);
    return 0;
  }

  const GeneratedDocument generated = GenerateDocument(DeriveSeed(seed, "document"));
  const EREGION region = generated.document.WholeDocument();
  Describe(report, generated, region);
  // Reset before the counting run, so the counts below come from it alone; a module that never
  // reaches invoke ends the test here with its findings.
  table.Reset();
  table.SetCallLogging(false);
  if (!InvokeEachItem(path, generated.document, region, Shapes{}, report)) return 0;
  // Indexed by HostFn value and read before the table is reset again for the faulty run.
  std::array<int, quavix::kHostFunctionCount> counts{};
  for (int i = 0; i < quavix::kHostFunctionCount; ++i) counts[static_cast<std::size_t>(i)] = table.CallCount(static_cast<HostFn>(i));
  table.Reset();
  table.SetCallLogging(false);

  // Candidates are functions the clean run called and that MayGoMissing allows; one is drawn from
  // the test's own random stream and withheld for the second run.
  if (name == "fault.missing") {
    std::vector<HostFn> called;
    for (int i = 0; i < quavix::kHostFunctionCount; ++i) {
      if (counts[static_cast<std::size_t>(i)] > 0 && MayGoMissing(static_cast<HostFn>(i))) called.push_back(static_cast<HostFn>(i));
    }
    if (called.empty()) {
      report.Line("skip", "the module calls no host function it could do without");
      return 0;
    }
    const HostFn missing = called[static_cast<std::size_t>(random.Below(static_cast<int>(called.size())))];
    report.Line("fault", std::string(quavix::HostFunctionName(missing)) + " is missing (called " +
                             std::to_string(counts[static_cast<std::size_t>(missing)]) + " times without faults)");
    table.Withhold(missing);
  } else {
    // Any fault. name other than fault.load and fault.save lands on InsertEXENTRY, so fault.insert
    // takes this last choice.
    const HostFn failing = name == "fault.load" ? HostFn::LoadTGF : name == "fault.save" ? HostFn::SaveTGF : HostFn::InsertEXENTRY;
    const int count = counts[static_cast<std::size_t>(failing)];
    if (count == 0) {
      report.Line("skip", std::string("the module never calls ") + quavix::HostFunctionName(failing));
      return 0;
    }
    // The failing call is drawn with random.Between(1, count) from the clean run's count and
    // reported against it, as in "fails at call 3 of 5".
    const int nth = random.Between(1, count);
    report.Line("fault", std::string(quavix::HostFunctionName(failing)) + " fails at call " + std::to_string(nth) +
                             " of " + std::to_string(count));
    table.FailNthCall(failing, nth);
  }
  // Same document, region and shapes as the counting run; only the injected fault differs.
  InvokeEachItem(path, generated.document, region, Shapes{}, report);
  return 0;
}

int OddTest(const std::string& path, const std::string& name, std::uint64_t seed, Report& report) {
  // odd.menu reuses the menu test with odd, fill-byte records; the other odd tests generate a
  // document with oddRecords set.
  if (name == "odd.menu") return MenuTest(path, report, true);
  DocumentOptions options;
  options.oddRecords = true;
  const GeneratedDocument generated = GenerateDocument(DeriveSeed(seed, "document.odd"), options);
  // odd.partial takes a partial region; any other name reaching here, odd.records included, takes
  // the whole document.
  const RegionKind kind = name == "odd.partial" ? RegionKind::kPartial : RegionKind::kWhole;
  const EREGION region = GenerateRegion(generated.document, kind, DeriveSeed(seed, name));
  Describe(report, generated, region);
  report.Line("fault", "the region record and the lent frames' arrays at odd addresses");
  InvokeEachItem(path, generated.document, region, Shapes{true, true}, report);
  return 0;
}

}  // namespace

const std::vector<TestInfo>& Tests() { return kTests; }

const TestInfo* FindTest(const std::string& name) {
  for (const TestInfo& test : kTests) {
    if (name == test.name) return &test;
  }
  return nullptr;
}

int RunTest(const std::string& pluginPath, const std::string& testName, std::uint64_t seed, std::ostream& out) {
  Report report(out);
  // Both shared singletons are reset and call logging turned off before dispatching, whichever
  // test runs.
  Session::Current().Reset();
  ExportTable::Instance().Reset();
  ExportTable::Instance().SetCallLogging(false);
  if (testName == "load") {
    LoadTest(pluginPath, report);
  } else if (testName == "menu") {
    MenuTest(pluginPath, report, false);
  } else if (testName == "reload") {
    ReloadTest(pluginPath, report);
  } else if (testName.rfind("invoke.", 0) == 0) {
    // substr(7) drops the seven characters of "invoke."; a suffix matching no RegionKindName
    // leaves kWhole, so an unknown suffix behaves like invoke.whole.
    const std::string kind = testName.substr(7);
    RegionKind regionKind = RegionKind::kWhole;
    for (RegionKind k : {RegionKind::kWhole, RegionKind::kPartial, RegionKind::kEmpty, RegionKind::kReversed, RegionKind::kCell}) {
      if (kind == RegionKindName(k)) regionKind = k;
    }
    InvokeTest(pluginPath, testName, regionKind, seed, report);
  } else if (testName.rfind("fault.", 0) == 0) {
    FaultTest(pluginPath, testName, seed, report);
  } else {
    // Every other name, known or not, reaches OddTest, which treats anything but odd.menu and
    // odd.partial as the whole-region odd test.
    OddTest(pluginPath, testName, seed, report);
  }
  // Written after every test, skipped or not; the tests' own return values are not used.
  report.Line("done", "");
  return 0;
}

}  // namespace host::validate
