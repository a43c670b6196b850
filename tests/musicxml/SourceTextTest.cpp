// A score's text read back from its file answers every search exactly as
// the text held whole does, wherever the blocks it reads fall, and a file
// written to in the meantime is refused rather than patched.
#include "host/musicxml/SourceText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/musicxml/MusicXmlReader.h"
#include "host/musicxml/MusicXmlWriter.h"
#include "host/musicxml/SourcePatcher.h"
#include "host/support/InputFile.h"

namespace {

namespace fs = std::filesystem;
using host::musicxml::MusicXmlError;
using host::musicxml::SourceText;

class SourceTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qx-source-text-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The file's text, read back from it.
  static SourceText ReadBack(const std::string& path,
                             std::shared_ptr<host::support::InputFile>* opened = nullptr) {
    auto file = std::make_shared<host::support::InputFile>(path);
    const std::size_t size = file->ReadAll().size();
    if (opened != nullptr) *opened = file;
    return SourceText(file, size);
  }

  fs::path dir_;
};

// Markup-like text several blocks long, with the strings searched for
// falling across block edges somewhere.
std::string LongText() {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"<note>", "</note>", "\n  ", "<!-- c -->", "]]>", "<a x='>'/>",
                                           "</",     "?>",      "text", "&#233;",     "\r\n"};
  std::string text;
  while (text.size() < 300000) text += pieces[random() % pieces.size()];
  return text;
}

TEST_F(SourceTextTest, ReadBackAnswersAsTheTextHeldWhole) {
  const std::string text = LongText();
  const SourceText whole(text);
  const SourceText back = ReadBack(Write("long.xml", text));
  ASSERT_EQ(back.size(), text.size());
  std::mt19937 random(11);
  // Random places, jumping over the whole file as the writer's edits do,
  // far more places than blocks kept.
  for (int i = 0; i < 3000; ++i) {
    const std::size_t at = random() % (text.size() + 1);
    SCOPED_TRACE(at);
    if (at < text.size()) {
      ASSERT_EQ(back[at], text[at]);
    }
    for (const char c : {'<', '>', '\n'}) ASSERT_EQ(back.find(c, at), text.find(c, at));
    for (const char* s : {"</note>", "-->", "]]>", "?>", "</", "absent"}) {
      ASSERT_EQ(back.find(s, at), text.find(s, at)) << s;
      ASSERT_EQ(back.rfind(s, at), text.rfind(s, at)) << s;
    }
    const std::size_t count = random() % 40000;  // across blocks, and past the end
    ASSERT_EQ(back.substr(at, count), text.substr(at, count));
    ASSERT_EQ(back.compare(at, 7, "</note>"), whole.compare(at, 7, "</note>"));
    std::string appended = "x";
    back.AppendTo(appended, at, count);
    ASSERT_EQ(appended, "x" + text.substr(at, count));
  }
  ASSERT_EQ(back.Whole(), text);
}

TEST_F(SourceTextTest, WritesRangesInPiecesThatJoinToTheText) {
  const std::string text = LongText();
  const SourceText back = ReadBack(Write("long.xml", text));
  // Ranges in file order, as a patched file is written, and one going back.
  const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
      {0, 10}, {10, 10}, {20, 70000}, {70000, 300000}, {300000, text.size()}, {5, 400000 % text.size()}};
  for (const auto& [begin, end] : ranges) {
    std::string written;
    back.WriteTo(begin, end, [&written](std::string_view piece) { written += piece; });
    EXPECT_EQ(written, end > begin ? text.substr(begin, end - begin) : "") << begin << ".." << end;
  }
}

TEST_F(SourceTextTest, AFileChangedSinceItWasReadIsNotWritten) {
  const std::string kScore =
      "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"/></part-list>\n"
      "<part id=\"P1\"><measure><attributes><divisions>1</divisions></attributes>\n"
      "<note><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration></note>\n"
      "</measure></part></score-partwise>\n";
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::string& score);
    const char* message;
  };
  const Case cases[] = {
      {"written over in place, same size",
       [](const std::string& path, const std::string& score) {
         std::string other = score;
         other[other.find("E</step>")] = 'F';
         std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << other;
         // A file system with coarse times could leave the time as it was.
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
       },
       "the file changed while the command ran"},
      {"cut short", [](const std::string& path, const std::string&) { fs::resize_file(path, 40); },
       "the file was cut short while it was in use"},
      {"grown",
       [](const std::string& path, const std::string&) { std::ofstream(path, std::ios::app) << "\n"; },
       "the file changed while the command ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("score.musicxml", kScore);
    host::musicxml::ImportedScore imported;
    host::musicxml::ReadMusicXmlFile(path, imported);
    c.change(path, kScore);
    try {
      const host::musicxml::WrittenScore written = host::musicxml::WriteChanges(imported, path);
      std::string out;
      written.bytes.WriteTo([&out](std::string_view piece) { out += piece; });
      ADD_FAILURE() << "written: " << out;
    } catch (const MusicXmlError& error) {
      EXPECT_NE(std::string(error.what()).find(path + ": "), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST_F(SourceTextTest, ATextNotReadBackFromAFileIsHeldAndNeverRefused) {
  // Standard input and strings cannot be read again: they are held whole.
  const SourceText held(std::string("<a>b</a>"));
  EXPECT_NO_THROW(held.CheckUnchanged());
  EXPECT_EQ(held.find("</a>"), 4u);
  auto input = std::make_shared<host::support::InputFile>(Write("x.xml", "<a/>"));
  input->ReadAll();
  EXPECT_TRUE(input->CanReadAgain());
  EXPECT_TRUE(input->Unchanged());
}

}  // namespace
