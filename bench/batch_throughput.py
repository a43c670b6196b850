#!/usr/bin/env python3
"""Scores a second that invoke runs over a folder, one job at a time and
two at once, against one invoke for each score.

Runs `quavix-host invoke --jobs N FOLDER --output-dir DIR` (read, the
command, write: every score in a supervised worker) for each job count,
and, as the baseline, `quavix-host invoke --quiet --plugin P SCORE
--output OUT` once for each score, one after another, all interleaved in
each repetition. Prints the median wall-clock time of each, the scores a
second it gives, the processor time (user and system, the workers'
included), and each batch's ratio to the baseline. On a machine others
share, take many repetitions.

Usage: batch_throughput.py HOST PLUGIN FOLDER [REPS] [JOBS,...]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def timed(commands):
    """Runs the commands one after another: wall-clock and processor time."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    for command in commands:
        subprocess.run(command, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def main():
    host, plugin, folder = sys.argv[1:4]
    reps = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    jobs = [int(j) for j in sys.argv[5].split(",")] if len(sys.argv) > 5 else [1, 2]
    names = sorted(name for name in os.listdir(folder)
                   if name.lower().endswith((".musicxml", ".xml", ".mxl")) and not name.startswith("."))
    scores = len(names)
    runs = ["separate"] + jobs
    wall = {r: [] for r in runs}
    cpu = {r: [] for r in runs}
    with tempfile.TemporaryDirectory() as work:
        for rep in range(reps):
            for r in runs:
                out = os.path.join(work, f"out-{r}-{rep}")
                if r == "separate":
                    os.mkdir(out)
                    commands = [[host, "invoke", "--quiet", "--plugin", plugin, os.path.join(folder, name),
                                 "--output", os.path.join(out, name)] for name in names]
                else:
                    commands = [[host, "invoke", "--quiet", "--plugin", plugin, "--jobs", str(r), folder,
                                 "--output-dir", out]]
                w, c = timed(commands)
                wall[r].append(w)
                cpu[r].append(c)
    print(f"{scores} scores in {folder}, {reps} runs each, interleaved")
    baseline = statistics.median(wall["separate"])
    print(f"{'':>22} {'wall (median)':>14} {'scores/s':>9} {'processor':>10} {'ratio':>6}")
    for r in runs:
        median = statistics.median(wall[r])
        label = f"{scores} separate invokes" if r == "separate" else f"--jobs {r}"
        print(f"{label:>22} {median:>12.3f} s {scores / median:>9.1f} {statistics.median(cpu[r]):>8.3f} s "
              f"{baseline / median:>5.2f}x")


if __name__ == "__main__":
    main()
