#!/usr/bin/env python3
"""Opens notation reports in headless Chromium, with the network cut, and
checks what a reader would see: every excerpt engraved before and after (one
SVG each), as many coloured notes as the table has changes, no script error,
and no request for anything outside the report folder.

Reports come from `quavix-host invoke --report` with Drop 2nds, which moves
one note of each changed chord: for a generated score of two parts with
four-note chords scattered over it, for the same with fewer excerpts allowed
than it needs, and for corpus files with several parts, staves and voices.

The browser is driven through the DevTools protocol over a pipe, so that the
test sees every request the page makes and every error it logs.

Usage: check-report-browser.py HOST DROP2NDS CORPUS-DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from chromium_pipe import Browser, wait_until_engraved  # noqa: E402

HOST, DROP2NDS, CORPUS = sys.argv[1:4]
# Scores with several parts, staves and voices in which Drop 2nds finds
# four-note chords to change.
CORPUS_CASES = [
    "lc4978382.musicxml",                       # two parts, a piano's two staves, four voices
    "lc5121134.musicxml",                       # the same, with changes all over
    "42b-MultiVoice-MidMeasureClefChange.xml",  # three voices on two staves, a clef change inside a measure
    "43d-MultiStaff-StaffChange.xml",           # notes that move between staves
    "43h-MultiStaff-Chords.xml",                # three staves, chords in two voices
]
PAGE_TIMEOUT = 30  # seconds for one report to engrave

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


# What the page shows, per excerpt and side, and the table's rows.
SUMMARY = r"""
(() => {
  const count = (root, selector) => root.querySelectorAll(selector).length;
  const colours = (root) => [...new Set([...root.querySelectorAll("g.note[color], g.rest[color]")]
                                      .map(e => e.getAttribute("color").toUpperCase()))];
  const side = (article, name) => {
    const engraving = article.querySelector(".side." + name + " .engraving");
    return { svgs: count(engraving, ":scope > svg"), notes: count(engraving, "g.note"),
             coloured: count(engraving, "g.note[color], g.rest[color]"), colours: colours(engraving) };
  };
  return {
    state: document.body.getAttribute("data-state"),
    errors: [...document.querySelectorAll("#errors li")].map(li => li.textContent),
    excerpts: [...document.querySelectorAll("article.excerpt")].map(a => ({
      id: a.id, before: side(a, "before"), after: side(a, "after") })),
    rows: [...document.querySelectorAll("#changes tbody tr")].map(tr => {
      const links = [...tr.querySelectorAll("a")].map(a => a.getAttribute("href"));
      return { links: links, staff: tr.children[1].textContent, before: tr.querySelector("td.before").textContent,
               after: tr.querySelector("td.after").textContent };
    }),
    leftOut: (document.getElementById("left-out") || {}).textContent || "",
  };
})()
"""


def open_report(browser, folder, name):
    """Loads the report and waits until it has engraved everything; returns
    the summary, or None when it did not finish."""
    browser.events.clear()
    seconds = wait_until_engraved(browser, os.path.join(folder, "index.html"), PAGE_TIMEOUT)
    if not check(seconds is not None, f"{name}: the report did not finish engraving in {PAGE_TIMEOUT} s"):
        return None
    summary = browser.evaluate(SUMMARY)
    summary["seconds"] = seconds
    # Errors the page logged, thrown or printed, and every request it made.
    requests, logged = [], []
    for event in browser.events:
        method, params = event["method"], event.get("params", {})
        if method == "Network.requestWillBeSent":
            requests.append(params["request"]["url"])
        elif method == "Network.loadingFailed":
            logged.append("request failed: " + params.get("errorText", ""))
        elif method == "Runtime.exceptionThrown":
            logged.append("exception: " + json.dumps(params["exceptionDetails"])[:300])
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            logged.append("console: " + " ".join(str(a.get("value", "")) for a in params.get("args", []))[:300])
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            logged.append("log: " + params["entry"].get("text", "")[:300])
    check(not logged, f"{name}: the browser logged errors: {logged[:5]}")
    check(not summary["errors"], f"{name}: the page lists errors: {summary['errors'][:5]}")
    base = "file://" + folder + "/"
    outside = [u for u in requests if not u.startswith(base) and not u.startswith("data:")]
    check(not outside, f"{name}: the page requested something outside its folder: {outside[:5]}")
    check(base + "verovio-toolkit-wasm.js" in requests, f"{name}: the toolkit was not loaded from the report folder")
    return summary


def check_engraved(summary, name):
    """Each excerpt has one SVG per side with its changed notes coloured (one
    note a change, one colour a side); every row links to an excerpt on the
    page."""
    excerpts = {"#" + e["id"]: e for e in summary["excerpts"]}
    rows_in = {key: 0 for key in excerpts}
    for row in summary["rows"]:
        for link in row["links"]:
            check(link in excerpts, f"{name}: a row links to {link}, which is not on the page")
        if row["links"] and row["links"][0] in rows_in:
            rows_in[row["links"][0]] += 1
    colours = {"before": set(), "after": set()}
    for key, excerpt in excerpts.items():
        check(rows_in[key] > 0, f"{name}: no row links to {key}")
        for side in ("before", "after"):
            shown = excerpt[side]
            colours[side].update(shown["colours"])
            check(shown["svgs"] == 1, f"{name} {key} {side}: {shown['svgs']} SVGs, expected 1")
            check(shown["notes"] > 0, f"{name} {key} {side}: no notes engraved")
            check(shown["coloured"] == rows_in[key],
                  f"{name} {key} {side}: {shown['coloured']} coloured notes for {rows_in[key]} changes")
    if excerpts:
        check(len(colours["before"]) == 1 and len(colours["after"]) == 1 and colours["before"] != colours["after"],
              f"{name}: changed notes should have one colour before and another after: {colours}")


def invoke(args, name):
    result = subprocess.run([HOST, "invoke", "--quiet"] + args, capture_output=True, text=True)
    check(result.returncode == 0, f"{name}: invoke failed ({result.returncode}): {result.stderr.strip()}")
    return result.returncode == 0


# A name that must survive the trip into the page's table, and into the
# excerpts embedded in its script, as it is.
PIANO = 'Piano "</script><!-- & \\ \u2028 \''


# A score of two parts (a piano on two staves, a violin) whose piano plays
# four-note chords in the measures named, and triads and single notes
# elsewhere, which Drop 2nds leaves alone.
def generated_score(measures, chord_measures):
    chords = ["C4 E4 G4 C5", "D4 F4 A4 D5", "E4 G4 B4 E5", "F4 A4 C5 F5"]
    def note(pitch, chord=False, staff=1, voice=1, duration=4, kind="quarter"):
        step, octave = pitch[:-1], pitch[-1]
        return (f"<note>{'<chord/>' if chord else ''}<pitch><step>{step}</step><octave>{octave}</octave></pitch>"
                f"<duration>{duration}</duration><voice>{voice}</voice><type>{kind}</type><staff>{staff}</staff></note>")
    piano, violin = [], []
    for m in range(1, measures + 1):
        attributes = ("<attributes><divisions>4</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                      "<beat-type>4</beat-type></time><staves>2</staves><clef number=\"1\"><sign>G</sign><line>2</line>"
                      "</clef><clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>") if m == 1 else ""
        # Words no script element may hold as they are.
        body = "<direction><direction-type><words><![CDATA[</script><!--]]></words></direction-type></direction>"
        for beat in range(4):
            pitches = chords[(m + beat) % 4].split()
            if m not in chord_measures:
                pitches = pitches[:3] if beat % 2 == 0 else pitches[:1]
            body += "".join(note(p, chord=i > 0) for i, p in enumerate(pitches))
        body += "<backup><duration>16</duration></backup>" + note("C3", staff=2, voice=5, duration=16, kind="whole")
        piano.append(f"<measure number=\"{m}\">{attributes}{body}</measure>")
        vattr = ("<attributes><divisions>4</divisions><key><fifths>0</fifths></key><time><beats>4</beats>"
                 "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>") if m == 1 else ""
        violin.append(f"<measure number=\"{m}\">{vattr}{note('A4', staff=1, duration=16, kind='whole').replace('<staff>1</staff>', '')}</measure>")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0"><part-list>'
            f'<score-part id="P1"><part-name>{escape(PIANO)}</part-name></score-part>'
            '<score-part id="P2"><part-name>Violin</part-name></score-part></part-list>'
            f'<part id="P1">{"".join(piano)}</part><part id="P2">{"".join(violin)}</part></score-partwise>\n')


def main():
    work = tempfile.mkdtemp(prefix="report-browser-")
    browser = None
    try:
        # Runs of changed measures: two short ones, one long enough to be cut
        # into two excerpts, one at the end of the score.
        score = os.path.join(work, "generated.musicxml")
        with open(score, "w", encoding="utf-8") as out:
            out.write(generated_score(30, {2, 3, 9} | set(range(15, 25)) | {30}))
        reports = []
        full = os.path.join(work, "generated")
        if invoke(["--plugin", DROP2NDS, score, "-o", os.path.join(work, "out.musicxml"), "--report", full],
                  "generated score"):
            reports.append(("generated score", full))
        limited = os.path.join(work, "limited")
        if invoke(["--plugin", DROP2NDS, "--max-excerpts", "2", score, "-o", os.path.join(work, "out2.musicxml"),
                   "--report", limited], "generated score, 2 excerpts at most"):
            reports.append(("generated score, 2 excerpts at most", limited))
        for file in CORPUS_CASES:
            folder = os.path.join(work, file.replace(".", "-"))
            if invoke(["--plugin", DROP2NDS, os.path.join(CORPUS, file), "-o", os.path.join(work, "out-" + file),
                       "--report", folder], file):
                reports.append((file, folder))

        profile = os.path.join(work, "profile")
        try:
            browser = Browser(profile)
        except RuntimeError as error:
            sys.exit(f"FAIL: {error}")
        browser.open_page()
        summaries = {}
        for name, folder in reports:
            summary = open_report(browser, folder, name)
            if summary is None:
                continue
            summaries[name] = summary
            print(f"{name}: {len(summary['excerpts'])} excerpts, {len(summary['rows'])} changes, "
                  f"engraved in {summary['seconds']:.1f} s")
            check(len(summary["excerpts"]) > 0, f"{name}: no excerpt on the page")
            check_engraved(summary, name)

        full_summary = summaries.get("generated score")
        if full_summary:
            staves = {row["staff"] for row in full_summary["rows"]}
            check(staves == {f"1 ({PIANO}, staff 1)"}, f"the piano's name came out as {staves}")
        limited_summary = summaries.get("generated score, 2 excerpts at most")
        if full_summary and limited_summary:
            check(len(full_summary["excerpts"]) > 2, "the generated score should need more than 2 excerpts")
            check(len(limited_summary["excerpts"]) == 2,
                  f"--max-excerpts 2 engraved {len(limited_summary['excerpts'])} excerpts")
            check(len(limited_summary["rows"]) == len(full_summary["rows"]),
                  "a report with excerpts left out should still list every change")
            unlinked = sum(1 for row in limited_summary["rows"] if not row["links"])
            left_out = len(full_summary["excerpts"]) - 2
            check(unlinked > 0 and f"{left_out} more excerpts ({unlinked} changed entries)" in limited_summary["leftOut"],
                  f"the note on left-out excerpts should count {left_out} excerpts and {unlinked} entries: "
                  f"{limited_summary['leftOut']!r}")
    finally:
        if browser is not None:
            browser.close()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("report pages engraved without errors or requests outside their folders")


main()
