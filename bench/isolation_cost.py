#!/usr/bin/env python3
"""What running the plug-in in a supervised worker costs invoke.

Runs the same invoke whole (the supervisor, which starts the worker) and as
the worker alone, in the host's own process (as the supervisor starts it:
with a results file and a staged output), interleaved, and prints the
medians of each, wall-clock and processor time (user and system, the
worker's included), with their ratio. On a busy machine the processor time
is the steadier measure.

Usage: isolation_cost.py HOST PLUGIN SCORE [REPS]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    host, plugin, score = sys.argv[1:4]
    reps = int(sys.argv[4]) if len(sys.argv) > 4 else 11
    with tempfile.TemporaryDirectory() as work:
        results = os.path.join(work, "results")
        alone_env = dict(os.environ, QUAVIX_WORKER_RESULTS=results,
                         QUAVIX_STAGED_OUTPUT=os.path.join(work, "alone.musicxml"))

        def run(env):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run([host, "invoke", "--quiet", "--plugin", plugin, score, "-o",
                            os.path.join(work, "out.musicxml")],
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            wall = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

        supervised, alone = [], []
        for _ in range(reps):
            supervised.append(run(dict(os.environ)))
            open(results, "w").close()
            alone.append(run(alone_env))
    print(f"{os.path.basename(score)}, {reps} runs each, medians:")
    for index, what in ((0, "wall"), (1, "processor")):
        s = statistics.median(x[index] for x in supervised)
        a = statistics.median(x[index] for x in alone)
        print(f"  {what:9} supervised {s * 1000:.1f} ms, in-process {a * 1000:.1f} ms, "
              f"ratio {s / a:.3f}, difference {(s - a) * 1000:.1f} ms")


if __name__ == "__main__":
    main()
