#!/usr/bin/env python3
"""Runs "quavix-host invoke" with regions named as a musician names them
(measures by their printed numbers, beats, parts and staves by name) and
checks the changes it reports (--json) against an expectation computed here
from the MusicXML itself.

1. On a one-part score of four-note chords (a pickup, a measure split in two
   under one number, a measure numbered "X1", a change of time signature),
   Drop 2nds must change exactly the chords of the selected region, and each
   JSON line must name the chord's measure as printed and by index, its beat
   and its position. Wrong selections must fail with their messages.
2. On a score of two parts, a plug-in that raises every note must change,
   for --parts and --staves PART:N, exactly what it changes in those staves
   over the whole score, and leave the other part's bytes as they were.

Usage: check-score-places.py HOST DROP2NDS RAISE-STEP FIXTURE TWO-PART-SCORE
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

EDU_PER_QUARTER = 1024
host, drop2nds, raise_step, fixture, two_parts = sys.argv[1:6]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


class Measure:
    def __init__(self, index, number, beats, beat_type):
        self.index = index
        self.number = number
        self.beat_edu = Fraction(4 * EDU_PER_QUARTER, beat_type)
        self.full = beats * self.beat_edu
        self.time = f"{beats}/{beat_type}"
        self.filled = Fraction(0)
        self.chords = []  # (position, [pitch, ...])


def read_measures(path):
    """The one part's measures: printed number, time signature, how far the
    music reaches, and its chords with their onsets in EDU."""
    part = ET.parse(path).getroot().find("part")
    measures = []
    divisions, beats, beat_type = 1, 4, 4
    for index, element in enumerate(part.findall("measure"), start=1):
        time = element.find("attributes/time")
        if time is not None:
            beats, beat_type = int(time.findtext("beats")), int(time.findtext("beat-type"))
        if element.findtext("attributes/divisions"):
            divisions = int(element.findtext("attributes/divisions"))
        measure = Measure(index, element.get("number"), beats, beat_type)
        onset = Fraction(0)
        for note in element.findall("note"):
            duration = Fraction(int(note.findtext("duration")) * EDU_PER_QUARTER, divisions)
            if note.find("chord") is not None:
                onset -= duration
            pitch = note.find("pitch")
            if pitch is not None:
                name = pitch.findtext("step") + pitch.findtext("octave")
                if note.find("chord") is not None:
                    measure.chords[-1][1].append(name)
                else:
                    measure.chords.append((onset, [name]))
            onset += duration
            measure.filled = max(measure.filled, onset)
        measures.append(measure)
    return measures


def same_number(printed, given):
    if re.fullmatch(r"-?\d+", printed) and re.fullmatch(r"-?\d+", given):
        return int(printed) == int(given)
    return printed == given


def first_numbered(measures, number, start=1):
    return next((m.index for m in measures[start - 1:] if same_number(m.number, number)), None)


def end_of_run(measures, index):
    while index < len(measures) and measures[index].number == measures[index - 1].number:
        index += 1
    return index


def beat_origin(measures, index):
    """Where beat 1 lies before the measure's start: a pickup counts back from
    its end, the second half of a split measure goes on from the first."""
    m = measures[index - 1]
    if index > 1 and measures[index - 2].number == m.number:
        return beat_origin(measures, index - 1) + measures[index - 2].filled
    if index == 1 and 0 < m.filled < m.full:
        return m.full - m.filled
    return Fraction(0)


def beat_at(measures, index, position):
    return 1 + (position + beat_origin(measures, index)) / measures[index - 1].beat_edu


def place_of_beat(measures, text):
    number, beat = text.rsplit(":", 1)
    first = first_numbered(measures, number)
    offset = (Fraction(beat) - 1) * measures[first - 1].beat_edu
    part = first
    while part < end_of_run(measures, first) and offset >= beat_origin(measures, part) + measures[part - 1].filled:
        part += 1
    return part, offset - beat_origin(measures, part)


def region_of(measures, args):
    """(first measure, start position, last measure, end position) the
    options name, by the rules the README gives."""
    first, start, last, end = 1, 0, len(measures), 2**31 - 1
    options = dict(zip(args[::2], args[1::2]))
    if "--measures" in options:
        text = options["--measures"]
        a, _, b = text.partition("-")
        first = first_numbered(measures, a)
        last = end_of_run(measures, first_numbered(measures, b or a, first))
    if "--measure-index" in options:
        a, _, b = options["--measure-index"].partition("-")
        first, last = int(a), int(b or a)
    if "--from" in options:
        first, start = place_of_beat(measures, options["--from"])
    if "--to" in options:
        last, end = place_of_beat(measures, options["--to"])
    return first, start, last, end


def expected_changes(measures, args):
    first, start, last, end = region_of(measures, args)
    changes = set()
    for m in measures[first - 1:last]:
        for position, pitches in m.chords:
            if (m.index == first and position < start) or (m.index == last and position > end):
                continue
            if len(pitches) != 4:
                continue
            after = list(pitches)
            after[2] = after[2][:-1] + str(int(after[2][-1]) - 1)  # the second-highest, an octave down
            beat = beat_at(measures, m.index, position)
            changes.add((m.number, m.index, round(float(beat), 3), int(position), tuple(pitches), tuple(after)))
    return changes


def invoke(plugin, args, score, output):
    return subprocess.run([host, "invoke", "--plugin", plugin, *args, score, "-o", output],
                          capture_output=True, text=True)


def json_changes(stdout):
    lines = [json.loads(line) for line in stdout.splitlines()]
    return [line for line in lines if "kind" in line], [line for line in lines if "entries" in line]


FIELDS = {"file": str, "part": str, "partId": str, "staff": int, "slot": int, "measure": str,
          "measureIndex": int, "beat": (int, float), "position": int, "layer": int, "voice": str,
          "kind": str, "before": list, "after": list}

with tempfile.TemporaryDirectory() as work:
    out = os.path.join(work, "out.musicxml")
    measures = read_measures(fixture)
    cases = [
        ["--measures", "1-2"],  # measure 2 is split: both halves
        ["--measures", "0"],  # the pickup
        ["--measures", "X1-3"],  # a number that is not one
        ["--measures", "2"],
        ["--measures", "02-3"],  # numbers as numbers
        ["--measure-index", "2-4"],
        ["--from", "0:3", "--to", "1:2"],  # the pickup's one beat is its third
        ["--from", "3:2.5", "--to", "4:4"],  # eighths of 3/4, then beats of 6/8
        ["--from", "3:5/2", "--to", "4:4"],
        ["--from", "2:3", "--to", "X1:1"],  # beat 3 of measure 2 is in its second half
        ["--from", "1:2"],
        ["--to", "2:2"],
    ]
    for args in cases:
        run = invoke(drop2nds, ["--json", "--dry-run", *args], fixture, out)
        if run.returncode != 0:
            fail(f"{args}: exit {run.returncode}: {run.stderr}")
            continue
        changes, summaries = json_changes(run.stdout)
        got = {(c["measure"], c["measureIndex"], round(c["beat"], 3), c["position"], tuple(c["before"]),
                tuple(c["after"])) for c in changes}
        expected = expected_changes(measures, args)
        if not expected:
            fail(f"{args}: the case selects no chord")
        if got != expected or len(got) != len(changes):
            fail(f"{args}: reported but not expected {sorted(got - expected)}, "
                 f"expected but not reported {sorted(expected - got)}")
        for change in changes:
            for field, kind in FIELDS.items():
                if not isinstance(change.get(field), kind):
                    fail(f"{args}: field {field} of {change}")
            if change["file"] != fixture or change["part"] != "Keys" or change["partId"] != "P1":
                fail(f"{args}: names the wrong file or part: {change}")
        if summaries != [{"file": fixture, "status": 0, "entries": len(changes), "output": None}]:
            fail(f"{args}: summary {summaries}")
        if os.path.exists(out):
            fail(f"{args}: --dry-run wrote {out}")

    errors = [
        (["--measures", "5"], 'no measure is numbered "5" (nearest: 4)'),
        (["--measures", "3-1"], 'measure "1" comes before measure "3"'),
        (["--measures", "Y1"], 'no measure is numbered "Y1" (the score\'s measures are numbered 0 to 4)'),
        (["--from", "3:4"], "beat 4 is past measure 3, which has 3 beats in 3/4"),
        (["--to", "4:7"], "beat 7 is past measure 4, which has 6 beats in 6/8"),
        (["--from", "0:2"], "beat 2 is before pickup measure 0 begins (beat 3 in 3/4)"),
        (["--from", "3:0"], "expected a beat from 1"),
        (["--from", "3"], "expected MEASURE:BEAT"),
        (["--from", "3:2", "--to", "1:1"], "the region ends before it begins"),
    ]
    for args, message in errors:
        run = invoke(drop2nds, args, fixture, out)
        if run.returncode != 2 or message not in run.stderr:
            fail(f"{args}: exit {run.returncode}, message {run.stderr!r}, expected {message!r}")
        if os.path.exists(out):
            fail(f"{args}: an output was written")
            os.remove(out)

    # Parts by name: what the command does to those staves over the whole
    # score, and nothing else.
    def raised(args):
        run = invoke(raise_step, ["--json", "--dry-run", *args], two_parts, out)
        if run.returncode != 0:
            fail(f"{args}: exit {run.returncode}: {run.stderr}")
        return {json.dumps(c, sort_keys=True) for c in json_changes(run.stdout)[0]}

    whole = [json.loads(c) for c in raised([])]
    parts = sorted({(c["partId"], c["part"]) for c in whole})
    if len(parts) < 2:
        fail(f"{two_parts}: the raise changed notes of {parts} only")
    for args, keep in [
        (["--parts", parts[0][1]], lambda c: c["part"] == parts[0][1]),
        (["--parts", parts[1][0]], lambda c: c["partId"] == parts[1][0]),
        (["--parts", f"{parts[1][1]},{parts[0][0]}"], lambda c: True),
        (["--staves", f"{parts[1][1]}:2"], lambda c: c["part"] == parts[1][1] and c["staff"] == 2),
        (["--staves", f"1,{parts[1][1]}:2"], lambda c: c["slot"] == 1 or (c["part"] == parts[1][1] and c["staff"] == 2)),
    ]:
        expected = {json.dumps(c, sort_keys=True) for c in whole if keep(c)}
        got = raised(args)
        if not expected or got != expected:
            fail(f"{args}: {len(got)} changes, expected {len(expected)}: {sorted(got ^ expected)[:3]}")

    # The text lines name the part and its staff; the other part's bytes stay.
    run = invoke(raise_step, ["--staves", f"{parts[1][1]}:2"], two_parts, out)
    lines = run.stdout.splitlines()[:-1]
    if run.returncode != 0 or not lines or not all(f", part {parts[1][1]}, staff 2, " in line for line in lines):
        fail(f"--staves {parts[1][1]}:2: lines {lines[:3]}")
    run = invoke(raise_step, ["--parts", parts[1][1]], two_parts, out)
    part_text = lambda path, id: re.search(rf'<part id="{id}">.*?</part>', open(path, encoding="utf-8").read(), re.S).group(0)
    if run.returncode != 0 or part_text(out, parts[0][0]) != part_text(two_parts, parts[0][0]):
        fail(f"--parts {parts[1][1]}: the other part changed (exit {run.returncode})")
    if part_text(out, parts[1][0]) == part_text(two_parts, parts[1][0]):
        fail(f"--parts {parts[1][1]}: the part did not change")
    # A name no part has lists those there are.
    run = invoke(raise_step, ["--parts", "Nobody"], two_parts, out)
    if run.returncode != 2 or f"(the parts: {parts[0][0]}" not in run.stderr:
        fail(f"--parts Nobody: exit {run.returncode}: {run.stderr}")

if failures:
    sys.exit(f"{len(failures)} checks failed")
print("every region named as printed selected what the MusicXML says")
