// The report's page: one HTML file that engraves its excerpts itself, with
// the engraver's toolkit file beside it, and fetches nothing else.
#pragma once

#include <string>
#include <vector>

namespace host::report {

// The toolkit file as the page loads it, beside index.html.
inline constexpr const char* kToolkitFileName = "verovio-toolkit-wasm.js";
inline constexpr const char* kPageFileName = "index.html";
// In every report page's head, so that a report can tell an earlier one it
// may replace from a page of someone else's.
inline constexpr const char* kGeneratorMark =
    "<meta name=\"generator\" content=\"quavix-host notation report\">";
// The colours of changed notes, before and after.
inline constexpr const char* kBeforeColour = "#C62828";
inline constexpr const char* kAfterColour = "#1565C0";

struct PageFact {
  std::string label;
  std::string value;
  bool code = false;  // shown as code (a command line, a path)
};

struct PageExcerpt {
  int id = 0;  // from 1; the anchor is excerpt-<id>
  std::string title;
  std::string before;  // MusicXML
  std::string after;
  int changes = 0;  // table rows that link here
};

struct PageRow {
  std::string measure, staff, layer, position, before, after;
  int excerpt = 0;  // 0: its excerpt was left out
};

struct PageContent {
  std::string title;
  std::vector<PageFact> facts;
  std::vector<PageExcerpt> excerpts;
  int excerptsLeftOut = 0;
  int rowsLeftOut = 0;  // changes in the excerpts left out
  int maxExcerpts = 0;
  std::vector<PageRow> rows;
  std::vector<std::string> otherChanges;  // barlines, names, keys and the like, a line each
};

std::string RenderPage(const PageContent& content);

}  // namespace host::report
