#!/usr/bin/env python3
"""Random-input runs of the built program, each in a sandbox of its own.

    random_inputs.py --binary orvandel --runtime DIR --work DIR
                     [--seed N] [--runs N] [--steps N] [--time-limit S]

Run k plays a script made by a generator seeded with SEED + k: keys, typed
text, clicks, drags, idle time, trips through PREFTOOL to another video mode,
file operations in the file manager. Random input reaches Delete on
directories and starts host programs, so every run gets its own directory
under WORK:

    c/         drive C: and the start-up directory: a copy of the runtime
               directory plus scratch files; the only drive the run has
    home/ xdg/ HOME and the XDG directories
    empty.conf the configuration file, empty (so no configured drive maps)
    reports/   sanitizer reports of the program and of what it started

PATH names only C:\\. A run fails on a hang (over the time limit), a crash or
a status the program never ends with, any sanitizer report, or a write
outside its sandbox that the backstop sees (the runtime directory it was
copied from and the work directory's own entries are compared before and
after). A failure prints the seed, and the script stays in the run's
directory; passing runs are removed. Status 0, 3 (the script ended first)
and 255 (the fatal out-of-memory path) are the program's own endings.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

# Screen of the default set-up (mode 12h): 640 x 480.
WIDTH, HEIGHT = 640, 480

# Desktop items: 40 x 35 boxes at (20 + 60 i, 20).
ITEM_CENTRES = [(40 + 60 * i, 37) for i in range(4)]
RUN, FILE_MANAGER, CONTROL_PANEL, CLOCK = range(4)
# The "No" button of the "Exit to dos?" question.
EXIT_NO = (115, 75)

PLAIN_KEYS = ["ENTER", "ESC", "TAB", "SHIFT+TAB", "BACKSPACE", "SPACE", "UP", "DOWN", "LEFT",
              "RIGHT", "HOME", "END", "PGUP", "PGDN", "INS", "DEL", "a", "y", "n", "c", "v",
              "d", "f", "i", "o", "p", "x", "1", "\\", "."]
WINDOW_KEYS = ["ALT+M", "ALT+TAB", "ALT+F2", "ALT+F3", "ALT+F4", "ALT+F5", "ALT+F6",
               "ALT+UP", "ALT+DOWN", "ALT+LEFT", "ALT+RIGHT", "F1", "F10"]
FILE_KEYS = ["CTRL+C", "CTRL+X", "CTRL+V", "DEL", "ENTER", "DOWN", "UP", "PGDN", "v", "i",
             "c", "n", "o", "d", "f", "BACKSPACE"]
MODES = ["18", "50", "6", "38", "16", "17", "19"]
WORDS = ["DATA", "NEW", "A.TXT", "..", "*.*", "C:\\", "NOTES", "X", "COMMAND.COM",
         "PREFTOOL.COM", "\\DATA\\TREE", "A:"]


class Script:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []

    def key(self, name):
        self.lines.append("key " + name)
        # Esc (or Alt+F4 with no window) and then Enter would end the shell
        # at once; most runs answer a possible exit question with a click on
        # its "No" (or on whatever lies there when no question came).
        if name in ("ESC", "ALT+F4") and self.rng.random() < 0.9:
            self.click(*EXIT_NO)

    def click(self, x, y):
        self.lines.append("click %d %d" % (x, y))

    def wait(self, n):
        self.lines.append("wait %d" % n)

    def open_item(self, item):
        x, y = ITEM_CENTRES[item]
        self.click(x, y)
        self.click(x, y)
        self.wait(3)

    def random_point(self):
        return self.rng.randrange(0, WIDTH + 20), self.rng.randrange(0, HEIGHT + 20)

    # --- the generator's moves

    def keys(self):
        for _ in range(self.rng.randrange(1, 6)):
            self.key(self.rng.choice(PLAIN_KEYS + WINDOW_KEYS))

    def typing(self):
        self.lines.append('type "%s"' % self.rng.choice(WORDS))

    def clicks(self):
        for _ in range(self.rng.randrange(1, 4)):
            self.click(*self.random_point())

    def drag(self):
        x, y = self.random_point()
        self.lines.append("mouse-to %d %d" % (x, y))
        self.lines.append("mouse-down")
        for _ in range(self.rng.randrange(1, 5)):
            self.lines.append("mouse-move %d %d" % (self.rng.randrange(-200, 200),
                                                     self.rng.randrange(-150, 150)))
        self.lines.append("mouse-up")

    def right_click(self):
        self.lines.append("mouse-to %d %d" % self.random_point())
        self.lines.append("mouse-down right")
        self.lines.append("mouse-up right")

    def idle(self):
        # Long enough now and then for the screensaver to start.
        self.lines.append("advance %d" % self.rng.choice([1, 5, 30, 400]))

    def open_desktop_item(self):
        self.key("ALT+F2")  # the desktop in front
        self.open_item(self.rng.randrange(4))

    def mode_trip(self):
        # Control Panel, Configuration, a new mode line, F2, Esc: the shell
        # reads setup.ini again and changes mode.
        self.key("ALT+F2")
        self.open_item(CONTROL_PANEL)
        self.key("c")
        self.wait(5)
        self.key("END")
        for _ in range(3):
            self.key("BACKSPACE")
        self.lines.append('type "%s"' % self.rng.choice(MODES))
        self.key("F2")
        self.key("ESC")
        self.wait(30)

    def file_work(self):
        self.key("ALT+F2")
        self.open_item(FILE_MANAGER)
        for _ in range(self.rng.randrange(3, 12)):
            choice = self.rng.random()
            if choice < 0.7:
                self.key(self.rng.choice(FILE_KEYS))
            elif choice < 0.85:
                self.typing()
                self.key("ENTER")
            else:
                self.key(self.rng.choice(["y", "n", "ESC", "ENTER"]))

    def generate(self, steps):
        self.wait(5)
        moves = [(self.keys, 6), (self.typing, 2), (self.clicks, 4), (self.drag, 2),
                 (self.right_click, 1), (self.idle, 1), (self.open_desktop_item, 2),
                 (self.mode_trip, 1), (self.file_work, 3)]
        population = [m for m, _ in moves]
        weights = [w for _, w in moves]
        for _ in range(steps):
            self.rng.choices(population, weights)[0]()
        return "\n".join(self.lines) + "\n"


def scratch_files(c):
    data = os.path.join(c, "DATA")
    os.makedirs(os.path.join(data, "TREE", "DEEP"))
    os.makedirs(os.path.join(data, "EMPTY"))
    with open(os.path.join(data, "A.TXT"), "w") as f:
        f.write("line one\nline two\n" * 40)
    with open(os.path.join(data, "TREE", "B.TXT"), "w") as f:
        f.write("b\n")
    with open(os.path.join(data, "TREE", "DEEP", "long file name.text"), "w") as f:
        f.write("c\n")
    with open(os.path.join(data, "BIN.DAT"), "wb") as f:
        f.write(bytes(range(256)) * 4)


def fingerprint(path, recursive):
    """What the backstop compares: names, sizes and modification times."""
    seen = {}
    if not os.path.exists(path):
        return seen
    if recursive:
        for root, dirs, files in os.walk(path):
            for name in dirs + files:
                full = os.path.join(root, name)
                st = os.lstat(full)
                seen[full] = (st.st_size, st.st_mtime_ns)
    else:
        for name in os.listdir(path):
            st = os.lstat(os.path.join(path, name))
            seen[name] = (st.st_size, st.st_mtime_ns) if not os.path.isdir(os.path.join(path, name)) else None
    return seen


def make_sandbox(run_dir, runtime):
    c = os.path.join(run_dir, "c")
    shutil.copytree(runtime, c, symlinks=True)
    scratch_files(c)
    env_dirs = {}
    for name in ["home", "xdg/config", "xdg/data", "xdg/cache", "xdg/state", "xdg/runtime",
                 "tmp", "reports"]:
        path = os.path.join(run_dir, name)
        os.makedirs(path)
        env_dirs[name] = path
    os.chmod(env_dirs["xdg/runtime"], 0o700)
    conf = os.path.join(run_dir, "empty.conf")
    open(conf, "w").close()
    return c, env_dirs, conf


def run_one(args, seed):
    run_dir = os.path.join(args.work, "run-%d" % seed)
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    c, dirs, conf = make_sandbox(run_dir, args.runtime)
    script = os.path.join(run_dir, "script.txt")
    with open(script, "w") as f:
        f.write(Script(random.Random(seed)).generate(args.steps))

    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": dirs["home"],
        "XDG_CONFIG_HOME": dirs["xdg/config"],
        "XDG_DATA_HOME": dirs["xdg/data"],
        "XDG_CACHE_HOME": dirs["xdg/cache"],
        "XDG_STATE_HOME": dirs["xdg/state"],
        "XDG_RUNTIME_DIR": dirs["xdg/runtime"],
        "TMPDIR": dirs["tmp"],
        "SDL_VIDEODRIVER": "dummy",
        "SDL_AUDIODRIVER": "dummy",
        "TERM": "xterm",
    }
    reports = os.path.join(dirs["reports"], "report")
    for name in ["ASAN_OPTIONS", "UBSAN_OPTIONS"]:
        inherited = [o for o in os.environ.get(name, "").split(":") if o and not o.startswith("log_path=")]
        env[name] = ":".join(inherited + ["log_path=" + reports])
    command = [args.binary, "--conf", conf, "--headless", "--script", script,
               "--drive", "C=" + c, "--path", "C:\\", "--clock", "1994-06-15 09:30:00"]

    watched = [(args.runtime, True), (args.work, False)]
    before = [fingerprint(p, r) for p, r in watched]
    started = time.monotonic()
    problem = None
    process = subprocess.Popen(command, cwd=c, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=args.time_limit)
        status = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        status = None
        problem = "hung: no end within %d s" % args.time_limit
    elapsed = time.monotonic() - started

    if problem is None and status not in (0, 3, 255):
        problem = "ended with status %s" % status
    found = sorted(os.listdir(dirs["reports"]))
    if found:
        problem = (problem + "; " if problem else "") + "sanitizer reports: " + ", ".join(found)
    after = [fingerprint(p, r) for p, r in watched]
    for (path, _), b, a in zip(watched, before, after):
        changed = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k) and k != "run-%d" % seed)
        if path == args.work:
            changed = [k for k in changed if not k.startswith("run-")]
        if changed:
            problem = (problem + "; " if problem else "") + "wrote outside its sandbox: " + \
                ", ".join(os.path.join(path, k) for k in changed[:5])

    if problem:
        print("random_inputs: seed %d FAILED (%s) after %.1f s; script and sandbox in %s" %
              (seed, problem, elapsed, run_dir))
        sys.stdout.write(err.decode(errors="replace")[-4000:])
        for name in found:
            with open(os.path.join(dirs["reports"], name), errors="replace") as f:
                sys.stdout.write(f.read()[:20000])
        return False
    if args.verbose:
        print("random_inputs: seed %d: status %s in %.1f s; %s" %
              (seed, status, elapsed, err.decode(errors="replace").strip().splitlines()[-1:] or ""))
    shutil.rmtree(run_dir, ignore_errors=True)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--seed", type=int, default=None,
                        help="the first run's seed (default: $ORVANDEL_RANDOM_SEED, else the time)")
    parser.add_argument("--slot", type=int, default=0,
                        help="parallel entries of one suite take seeds 100000 apart")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--steps", type=int, default=60)
    parser.add_argument("--time-limit", type=int, default=90)
    parser.add_argument("--verbose", action="store_true", help="a line for every run")
    args = parser.parse_args()
    if args.seed is None:
        env_seed = os.environ.get("ORVANDEL_RANDOM_SEED")
        args.seed = int(env_seed) if env_seed else int(time.time()) % 100000 * 1000000
    args.seed += args.slot * 100000
    args.binary = os.path.abspath(args.binary)
    args.runtime = os.path.abspath(args.runtime)
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)

    failed = [seed for seed in range(args.seed, args.seed + args.runs) if not run_one(args, seed)]
    print("random_inputs: %d runs (seeds %d-%d), %d failed%s" %
          (args.runs, args.seed, args.seed + args.runs - 1, len(failed),
           (": " + " ".join(map(str, failed))) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
