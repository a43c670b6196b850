#!/usr/bin/env python3
"""Scores a second that invoke runs over a folder, one job at a time and
two at once.

Runs `quavix-host invoke --jobs N FOLDER --output-dir DIR` (read, the
command, write: every score in a supervised worker of its own) for each
job count, interleaved, and prints the median wall-clock time of each and
the scores a second it gives, with the processor time (user and system,
the workers' included). On a machine others share, take many repetitions.

Usage: batch_throughput.py HOST PLUGIN FOLDER [REPS] [JOBS,...]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    host, plugin, folder = sys.argv[1:4]
    reps = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    jobs = [int(j) for j in sys.argv[5].split(",")] if len(sys.argv) > 5 else [1, 2]
    scores = sum(1 for name in os.listdir(folder)
                 if name.lower().endswith((".musicxml", ".xml", ".mxl")) and not name.startswith("."))
    wall = {j: [] for j in jobs}
    cpu = {j: [] for j in jobs}
    with tempfile.TemporaryDirectory() as work:
        for rep in range(reps):
            for j in jobs:
                out = os.path.join(work, f"out-{j}-{rep}")
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.perf_counter()
                subprocess.run([host, "invoke", "--quiet", "--plugin", plugin, "--jobs", str(j), folder,
                                "--output-dir", out], check=True)
                wall[j].append(time.perf_counter() - start)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu[j].append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    print(f"{scores} scores in {folder}, {reps} runs each")
    for j in jobs:
        median = statistics.median(wall[j])
        print(f"--jobs {j}: {median:.3f} s wall (median), {scores / median:.1f} scores/s, "
              f"{statistics.median(cpu[j]):.3f} s processor")


if __name__ == "__main__":
    main()
