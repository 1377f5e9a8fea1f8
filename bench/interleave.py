#!/usr/bin/env python3
"""Times shell commands interleaved: one run of each per round, in a shuffled
order, for many rounds, so that every command meets the same load on a shared
machine. hyperfine runs one command's batch after the other's, and a build
starting in between moves one batch and not the other; here a load change
spreads over all of them.

    bench/interleave.py [--rounds N] [--prepare CMD] [--csv FILE] NAME=COMMAND ...

Each COMMAND runs through /bin/sh; --prepare runs before every run, untimed.
Per command: median wall time and median CPU time (user + system of the
shell and everything it ran), in ms, and both as ratios to the first command.
Standard output of the commands is discarded. With --csv, every run is
written as one line. Peak memory is not reported: a child forked from this
script reports the script's own pages; /usr/bin/time -v measures it.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time


def run_once(cmd):
    start = time.perf_counter()
    proc = subprocess.Popen(["/bin/sh", "-c", cmd], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"interleave.py: command failed with status {proc.returncode}: {cmd}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=15)
    ap.add_argument("--warmup", type=int, default=1, help="untimed rounds first")
    ap.add_argument("--prepare", default=None)
    ap.add_argument("--csv", default=None)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = ap.parse_args()
    cmds = []
    for entry in args.commands:
        name, sep, cmd = entry.partition("=")
        if not sep or not name or not cmd:
            ap.error(f"not NAME=COMMAND: {entry}")
        cmds.append((name, cmd))
    rng = random.Random(args.seed)
    runs = {name: [] for name, _ in cmds}
    for r in range(args.warmup + args.rounds):
        order = list(cmds)
        rng.shuffle(order)
        for name, cmd in order:
            if args.prepare:
                subprocess.run(["/bin/sh", "-c", args.prepare], check=True)
            result = run_once(cmd)
            if r >= args.warmup:
                runs[name].append(result)
    if args.csv:
        with open(args.csv, "w") as f:
            f.write("command,wall_s,cpu_s\n")
            for name, _ in cmds:
                for wall, cpu in runs[name]:
                    f.write(f"{name},{wall:.6f},{cpu:.6f}\n")
    ref_wall = statistics.median(w for w, _ in runs[cmds[0][0]])
    ref_cpu = statistics.median(c for _, c in runs[cmds[0][0]])
    print(f"{'command':<16} {'wall ms':>9} {'cpu ms':>9} {'wall/ref':>9} {'cpu/ref':>8}")
    for name, _ in cmds:
        wall = statistics.median(w for w, _ in runs[name])
        cpu = statistics.median(c for _, c in runs[name])
        print(f"{name:<16} {wall * 1000:9.1f} {cpu * 1000:9.1f} {wall / ref_wall:9.2f} {cpu / ref_cpu:8.2f}")


if __name__ == "__main__":
    main()
