#!/usr/bin/env python3
"""Start -> exit of a headless run, as a whole process: CPU time (user +
system) and peak resident memory of each run, from wait4's rusage, over
several runs; beside DOSBox started and ended the same way, and beside
COMMAND.COM /C VER (a companion that opens no window either).

usage: measure_startup.py RUNSTAT ORVANDEL RUNTIME_DIR [RUNS]   (default 20)

RUNSTAT is the build's bench/runstat, which forks each run from a small
process so that the peak memory is the run's own.

Everything runs in a scratch directory: C: is mapped there, and HOME and
the XDG directories point into it.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


RUNSTAT = None


def measure(argv, env, cwd, runs):
    cpu, rss = [], []
    for _ in range(runs):
        out = subprocess.run([RUNSTAT] + argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        ms, kib, status = out.split()[-3:]
        if status != "0":
            sys.exit(f"measure_startup: {argv[0]} ended with {status}")
        cpu.append(float(ms))
        rss.append(int(kib) / 1024)
    return cpu, rss


def show(name, cpu, rss):
    print(f"{name:28s} CPU ms min {min(cpu):6.2f} median {statistics.median(cpu):6.2f} "
          f"max {max(cpu):6.2f}   peak RSS MiB median {statistics.median(rss):6.1f}")


def main():
    global RUNSTAT
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    RUNSTAT = os.path.realpath(sys.argv[1])
    binary = os.path.realpath(sys.argv[2])
    runtime = os.path.realpath(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    work = tempfile.mkdtemp(prefix="orvandel-startup-")
    try:
        home = os.path.join(work, "home")
        drive = os.path.join(work, "c")
        os.makedirs(home)
        os.makedirs(drive)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
                   XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                   XDG_STATE_HOME=home + "/.local/state", TMPDIR=work)
        script = os.path.join(work, "exit.txt")
        with open(script, "w") as f:
            f.write("key ESC\nkey ENTER\n")  # the exit question, answered Yes
        show("orvandel --headless", *measure(
            [binary, "--headless", "--script", script, "--runtime", runtime, "--drive", "C=" + drive],
            env, work, runs))
        command = os.path.join(runtime, "COMMAND.COM")
        if os.path.exists(command):
            cenv = dict(env, ORVANDEL_DRIVES="C=" + drive, ORVANDEL_DOSDIR="C:\\")
            show("COMMAND.COM /C VER", *measure([command, "/C", "VER"], cenv, drive, runs))
        dosbox = shutil.which("dosbox") or ("/usr/games/dosbox" if os.path.exists("/usr/games/dosbox") else None)
        if dosbox:
            denv = dict(env, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            show("dosbox -c exit (dummy SDL)", *measure([dosbox, "-c", "exit"], denv, work, max(3, runs // 4)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
