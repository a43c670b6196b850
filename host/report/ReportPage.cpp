/*
 * Renders the report page as one HTML string. Its head carries a content security policy, the
 * generator mark and inline styles. Next come the error box and its script, ahead of everything
 * else so that qxFail exists before anything can fail. The body then has the facts, an article per
 * excerpt with empty engraving slots, and the table of changed entries whose rows link to excerpt
 * anchors. The excerpts' MusicXML is embedded as JavaScript strings before the toolkit script,
 * loaded from the page's own folder, and the engraving script that fills each slot with SVG.
 */
#include "host/report/ReportPage.h"

#include <sstream>

#include "host/support/Escape.h"

namespace host::report {

namespace {

// Page text and attribute values alike.
using support::EscapeXmlAttribute;
using support::JavaScriptString;

// Everything the page fetches is named here: scripts from its own folder,
// WebAssembly compiled in place, styles and images inline. A request for
// anything else is refused and shows as an error on the page.
constexpr const char* kContentPolicy =
    "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
    "style-src 'unsafe-inline'; img-src data:; font-src data:";

// Inline styles are what style-src 'unsafe-inline' permits. The before and after colours are
// shared by the legend, the side headings and the table cells. The :target rules highlight the
// excerpt or row a link jumps to.
constexpr const char* kStyle = R"css(
body { font: 15px/1.45 system-ui, sans-serif; margin: 0 auto; padding: 1em 2em 3em; max-width: 1400px;
       color: #222; background: #fff; }
h1 { font-size: 1.5em; margin: 0.3em 0; }
h2 { font-size: 1.2em; margin: 1.6em 0 0.6em; border-bottom: 1px solid #ddd; padding-bottom: 0.2em; }
h3 { font-size: 1.05em; margin: 0 0 0.4em; }
h4 { font-size: 0.85em; font-weight: 600; margin: 0; text-transform: uppercase; letter-spacing: 0.05em; color: #555; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 0.15em 1em; margin: 0.5em 0; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
code { font: 0.9em/1.3 ui-monospace, monospace; }
.legend .before, td.before { color: #C62828; }
.legend .after, td.after { color: #1565C0; }
#errors { border: 2px solid #C62828; background: #fdecea; padding: 0.5em 1em; }
article.excerpt { border: 1px solid #ddd; border-radius: 6px; padding: 0.8em 1em; margin: 0 0 1.2em; }
article.excerpt:target { border-color: #1565C0; box-shadow: 0 0 0 2px #1565C033; }
.side { margin: 0.3em 0 0.6em; }
.side.before h4 { color: #C62828; }
.side.after h4 { color: #1565C0; }
.engraving { overflow-x: auto; min-height: 2em; }
.engraving svg { display: block; }
.pending { color: #888; font-style: italic; }
details.engraver-log pre { font-size: 0.8em; white-space: pre-wrap; color: #666; }
.left-out { font-style: italic; }
table { border-collapse: collapse; }
th, td { text-align: left; padding: 0.2em 0.8em; border-bottom: 1px solid #eee; }
th { border-bottom: 2px solid #ccc; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
tr:target { background: #fff8d6; }
)css";

// Set up before anything else runs: every script error and refused request
// is listed on the page, where a person sees it and a test finds it.
constexpr const char* kErrorScript = R"js(
(function () {
  "use strict";
  var count = 0;
  window.qxFail = function (message) {
    count += 1;
    document.body.setAttribute("data-errors", String(count));
    var box = document.getElementById("errors");
    box.hidden = false;
    var item = document.createElement("li");
    item.textContent = message;
    box.querySelector("ul").appendChild(item);
  };
  window.addEventListener("error", function (event) {
    var where = event.filename ? " (" + event.filename + ":" + event.lineno + ")" : "";
    window.qxFail("script error: " + event.message + where);
  });
  window.addEventListener("unhandledrejection", function (event) {
    window.qxFail("script error: " + (event.reason && event.reason.message ? event.reason.message : event.reason));
  });
  document.addEventListener("securitypolicyviolation", function (event) {
    window.qxFail("refused to load " + (event.blockedURI || "a resource") + " (" + event.violatedDirective + ")");
  });
})();
)js";

// Engraves the excerpts one after another, each in its own task, so that
// the page stays responsive and the first ones show while the others wait.
// The body's data-state turns "done" when all are.
constexpr const char* kEngraveScript = R"js(
(function () {
  "use strict";
  var SCALE = 40;
  var body = document.body;
  var started = false;
  function finish() { body.setAttribute("data-state", "done"); }
  function start() {
    if (started) return;
    started = true;
    var toolkit;
    try {
      verovio.enableLogToBuffer(true);
      toolkit = new verovio.toolkit();
    } catch (error) {
      window.qxFail("the engraver could not start: " + error);
      finish();
      return;
    }
    var jobs = [];
    window.qxExcerpts.forEach(function (excerpt) {
      ["before", "after"].forEach(function (side) {
        jobs.push({ id: excerpt.id, side: side, xml: excerpt[side],
                    element: document.getElementById("engraving-" + excerpt.id + "-" + side) });
      });
    });
    // Excerpts in view (or about to be) go first: a reader who follows a
    // row's link down a long report need not wait for all above it.
    var inView = {};
    var observer = null;
    if (typeof IntersectionObserver === "function") {
      observer = new IntersectionObserver(function (entries) {
        entries.forEach(function (entry) {
          inView[entry.target.getAttribute("data-excerpt")] = entry.isIntersecting;
        });
      }, { rootMargin: "800px 0px" });
      jobs.forEach(function (job) { observer.observe(job.element); });
    }
    var pending = jobs.slice();
    function take() {
      for (var i = 0; i < pending.length; ++i) {
        if (inView[String(pending[i].id)]) return pending.splice(i, 1)[0];
      }
      return pending.shift();
    }
    function step() {
      if (pending.length === 0) {
        if (observer) observer.disconnect();
        finish();
        return;
      }
      var job = take();
      try {
        engrave(toolkit, job);
      } catch (error) {
        job.element.textContent = "Not engraved.";
        window.qxFail("excerpt " + job.id + " (" + job.side + "): " + (error && error.message ? error.message : error));
      }
      setTimeout(step, 0);
    }
    step();
  }
  function engrave(toolkit, job) {
    // A little narrower than the space: the engraver rounds its width up.
    var width = Math.max(480, (job.element.clientWidth || 0) - 4);
    toolkit.setOptions({
      scale: SCALE, pageWidth: Math.min(100000, Math.round(width * 100 / SCALE)), pageHeight: 60000,
      adjustPageHeight: true, breaks: "auto", condense: "none", header: "none", footer: "none",
      mnumInterval: 1, pageMarginLeft: 20, pageMarginRight: 20, pageMarginTop: 20, pageMarginBottom: 20
    });
    if (!toolkit.loadData(job.xml)) throw new Error("the engraver could not read it: " + toolkit.getLog());
    var svg = "";
    for (var page = 1; page <= toolkit.getPageCount(); ++page) svg += toolkit.renderToSVG(page);
    if (svg.indexOf("<svg") < 0) throw new Error("the engraver made no picture: " + toolkit.getLog());
    job.element.innerHTML = svg;
    var log = toolkit.getLog();
    if (log) {
      var details = document.createElement("details");
      details.className = "engraver-log";
      details.innerHTML = "<summary>Engraver's notes</summary><pre></pre>";
      details.querySelector("pre").textContent = log;
      job.element.parentNode.appendChild(details);
    }
  }
  if (typeof verovio === "undefined" || !verovio.module) {
    window.qxFail("the engraver did not load: " + "verovio-toolkit-wasm.js" + " is missing beside index.html or broken");
    finish();
    return;
  }
  // The toolkit compiles its WebAssembly asynchronously; its functions are
  // in place once it has.
  if (typeof verovio.module._vrvToolkit_constructor === "function") {
    start();
  } else {
    verovio.module.onRuntimeInitialized = start;
  }
})();
)js";

// Label and value are escaped as text; facts marked as code are wrapped in <code>.
void Fact(std::ostringstream& out, const PageFact& fact) {
  out << "<dt>" << EscapeXmlAttribute(fact.label) << "</dt><dd>";
  if (fact.code) out << "<code>";
  out << EscapeXmlAttribute(fact.value);
  if (fact.code) out << "</code>";
  out << "</dd>\n";
}

// Gives the number with the singular word for exactly 1 and the plural otherwise, including 0,
// e.g. "0 more excerpts".
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string RenderPage(const PageContent& content) {
  std::ostringstream out;
  // The policy meta must precede every script for it to govern them. The mark sits in the first
  // few hundred characters, where IsReportPage looks for it. data-state and data-errors start as
  // "loading" and 0, and the scripts update them, so a test can wait on them.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << kContentPolicy << "\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << kGeneratorMark << "\n"
      << "<title>" << EscapeXmlAttribute(content.title) << "</title>\n<style>" << kStyle
      << "</style>\n</head>\n"
      << "<body data-state=\"loading\" data-errors=\"0\" data-excerpts=\"" << content.excerpts.size()
      << "\">\n"
      << "<section id=\"errors\" hidden><h2>Errors</h2><ul></ul></section>\n"
      << "<script>" << kErrorScript << "</script>\n"
      << "<header>\n<h1>" << EscapeXmlAttribute(content.title) << "</h1>\n<dl class=\"facts\">\n";
  for (const PageFact& fact : content.facts) Fact(out, fact);
  out << "</dl>\n</header>\n";

  out << "<section id=\"excerpts\">\n<h2>Before and after</h2>\n";
  // "No note changed" appears only when nothing was planned at all. When every excerpt was left
  // out, the legend still shows, above the left-out note.
  if (content.excerpts.empty() && content.excerptsLeftOut == 0) {
    out << "<p>No note changed.</p>\n";
  } else {
    out << "<p class=\"legend\">Changed notes are <span class=\"before\">red</span> before the command and "
           "<span class=\"after\">blue</span> after it.</p>\n";
  }
  // The article id "excerpt-N" is what the table's links point at. The slot id "engraving-N-side"
  // is what the engraving script looks up, and data-excerpt is what its visibility observer reads.
  // The "Engraving…" placeholder stays until the slot gets SVG or "Not engraved.".
  for (const PageExcerpt& excerpt : content.excerpts) {
    const std::string id = std::to_string(excerpt.id);
    out << "<article class=\"excerpt\" id=\"excerpt-" << id << "\">\n<h3>"
        << EscapeXmlAttribute(excerpt.title) << " <small>("
        << Plural(excerpt.changes, "changed entry", "changed entries") << ")</small></h3>\n";
    for (const char* side : {"before", "after"}) {
      // The first letter tells the two sides apart when choosing the heading.
      out << "<div class=\"side " << side << "\"><h4>" << (side[0] == 'b' ? "Before" : "After") << "</h4>"
          << "<div class=\"engraving\" id=\"engraving-" << id << "-" << side << "\" data-excerpt=\"" << id
          << "\" data-side=\"" << side << "\"><p class=\"pending\">Engraving…</p></div></div>\n";
    }
    out << "</article>\n";
  }
  // Shown with --max-excerpts and the count of rows whose measure and excerpt cells read "left
  // out" instead of links.
  if (content.excerptsLeftOut > 0) {
    out << "<p class=\"left-out\" id=\"left-out\">"
        << Plural(content.excerptsLeftOut, "more excerpt", "more excerpts") << " ("
        << Plural(content.rowsLeftOut, "changed entry", "changed entries")
        << ") were left out: a report engraves at most " << content.maxExcerpts
        << " (--max-excerpts). Their entries are in the table below.</p>\n";
  }
  out << "</section>\n";

  out << "<section id=\"changes\">\n<h2>Changed entries</h2>\n";
  if (content.rows.empty()) {
    out << "<p>None.</p>\n";
  } else {
    out << "<table>\n<thead><tr><th>Measure</th><th>Staff</th><th>Layer</th><th>Position (EDU)</th>"
           "<th>Before</th><th></th><th>After</th><th>Excerpt</th></tr></thead>\n<tbody>\n";
    // Rows are numbered from 1 in table order, StageReport's sorted order, giving the "change-N"
    // anchors.
    int number = 0;
    for (const PageRow& row : content.rows) {
      ++number;
      // The link is built for every row but written only when the row has an excerpt (excerpt >
      // 0).
      const std::string link = "#excerpt-" + std::to_string(row.excerpt);
      out << "<tr id=\"change-" << number << "\" data-excerpt=\"" << row.excerpt
          << "\"><td class=\"number\">";
      if (row.excerpt > 0) {
        out << "<a href=\"" << link << "\">" << EscapeXmlAttribute(row.measure) << "</a>";
      } else {
        out << EscapeXmlAttribute(row.measure);
      }
      out << "</td><td>" << EscapeXmlAttribute(row.staff) << "</td><td class=\"number\">"
          << EscapeXmlAttribute(row.layer) << "</td><td class=\"number\">" << EscapeXmlAttribute(row.position)
          << "</td><td class=\"before\">" << EscapeXmlAttribute(row.before)
          << "</td><td>→</td><td class=\"after\">" << EscapeXmlAttribute(row.after) << "</td><td>";
      if (row.excerpt > 0) {
        out << "<a href=\"" << link << "\">" << row.excerpt << "</a>";
      } else {
        out << "left out";
      }
      out << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
  }
  if (!content.otherChanges.empty()) {
    out << "<h3>Other changes</h3>\n<ul>\n";
    for (const std::string& line : content.otherChanges)
      out << "<li>" << EscapeXmlAttribute(line) << "</li>\n";
    out << "</ul>\n";
  }
  out << "</section>\n";

  // Each excerpt's MusicXML is embedded as a JavaScript string under its id. The engraving script
  // pairs the before and after strings with the slots of the same id, so this array must be
  // defined before that script runs.
  out << "<script>\nwindow.qxExcerpts = [\n";
  for (const PageExcerpt& excerpt : content.excerpts) {
    out << "{id: " << excerpt.id << ",\nbefore: " << JavaScriptString(excerpt.before)
        << ",\nafter: " << JavaScriptString(excerpt.after) << "},\n";
  }
  // The toolkit is loaded by relative name from the page's folder, matching script-src 'self' and
  // the file StageFolder writes. The engraving script waits for the WebAssembly runtime and then
  // engraves one side per timer task, taking slots near the view first. It sets data-state to
  // "done" when none are left or when the engraver fails to start.
  out << "];\n</script>\n"
      << "<script src=\"" << kToolkitFileName << "\"></script>\n"
      << "<script>" << kEngraveScript << "</script>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace host::report
