#!/usr/bin/env python3
"""Runs orvandel once in a fresh work directory and checks what it did.

  check.py --binary B --name N [--runtime DIR] [--setup FILE] [--script FILE]
           [--program DEST=FILE]... [--status N] [--stderr TEXT]... [--quiet]
           [--check CHECK]... [-- HOST-OPTION...]

The work directory is e2e-work/N under the current directory (CTest runs
this in the build's tests directory): a copy of the runtime directory DIR,
or an empty directory without --runtime. SETUP replaces its setup.ini; each
--program copies a host program into it as DEST (an extension-less
executable is listed by DOS as DEST.EXE; DEST may name a sub-directory).
The program runs there headless on SCRIPT, with the HOST-OPTIONs after it,
C: mapped to the work directory (unless an option maps C:) and its
configuration directory (where the engine for DOS programs keeps its
settings) inside it. Its exit status must be N (0 unless given) and its
stderr must hold every TEXT (be empty with --quiet); then the checks run.

The script's comment lines that start with "#>" set up the work directory
before the run, those that start with "#=" are checked after it, and each
--check is one more such check. Pixel files are the script's save-pixels
PGMs; a value V means that pixel value, !V any other (also in boxes: "has
!3" is a pixel other than 3).

  #> file PATH TEXT               write TEXT (the rest of the line) to PATH
  #= pixel PGM X Y V              the pixel (X, Y) is V (or !V)
  #= box PGM X Y W H all V        every pixel of the box is V
  #= box PGM X Y W H has V        at least one pixel of the box is V
  #= box PGM X Y W H no V         no pixel of the box is V
  #= pixels PGM V N               at least N pixels of the screen are V (N%: that share)
  #= same PGM1 PGM2 [X Y W H]     the two screens are equal, apart from the box
  #= differ PGM1 PGM2 X Y W H     the two screens differ inside the box
  #= size PGM W H [MAX]           the screen was W x H pixels (with values up to MAX)
  #= count FILE N TEXT            the text file holds TEXT exactly N times
  #= line FILE N TEXT             line N (from 1) of the text file starts with TEXT
  #= exists FILE                  the run left FILE behind
  #= missing FILE                 the run did not leave FILE behind
"""
import argparse
import inspect
import os
import re
import shlex
import shutil
import subprocess
import sys

# Scripts and the files they name are bytes; this keeps every byte as it is.
ENCODING = dict(encoding="utf-8", errors="surrogateescape")
PGM_HEADER = re.compile(rb"P5 ([0-9]+) ([0-9]+) ([0-9]+)\n")


class Fatal(Exception):
    """A run or a check that cannot be carried out: the test fails at once."""


class Pgm:
    def __init__(self, path, name):
        if not os.path.isfile(path):
            raise Fatal(f"{name} was not written")
        with open(path, "rb") as f:
            data = f.read()
        header = PGM_HEADER.match(data)
        if not header:
            raise Fatal(f"{name} is not a binary PGM")
        self.width, self.height, self.maxval = (int(v) for v in header.groups())
        if self.maxval > 255:
            raise Fatal(f"{name} has two bytes a pixel")
        self.pixels = data[header.end():]
        if len(self.pixels) < self.width * self.height:
            raise Fatal(f"{name} holds {len(self.pixels)} of its {self.width * self.height} pixels")

    def row(self, x, y, w):
        at = y * self.width + x
        return self.pixels[at:at + w]

    def box(self, x, y, w, h):
        """The box's rows; a box that does not lie on the screen is an error."""
        if x < 0 or y < 0 or w < 1 or h < 1 or x + w > self.width or y + h > self.height:
            raise Fatal(f"the box {x} {y} {w} {h} is not on the {self.width}x{self.height} screen")
        return [self.row(x, row, w) for row in range(y, y + h)]


def number(word):
    try:
        return int(word, 0)
    except ValueError:
        raise Fatal(f"'{word}' is not a number") from None


def value(word):
    """A pixel value V or !V: (V, True when it is negated)."""
    return number(word.lstrip("!")), word.startswith("!")


class Checker:
    def __init__(self, work):
        self.work = work
        self.pgms = {}

    def pgm(self, name):
        if name not in self.pgms:
            self.pgms[name] = Pgm(os.path.join(self.work, name), name)
        return self.pgms[name]

    def check(self, check):
        """The failure of one check, or None when it holds."""
        words = check.split()
        kind = words[0] if words else ""
        handler = getattr(self, "check_" + kind, None)
        if handler is None:
            raise Fatal(f"unknown check \"{check}\"")
        try:
            inspect.signature(handler).bind(check, *words[1:])
        except TypeError:
            raise Fatal(f"malformed check \"{check}\"") from None
        return handler(check, *words[1:])

    def check_pixel(self, check, pgm, x, y, want):
        screen = self.pgm(pgm)
        (got,) = screen.box(number(x), number(y), 1, 1)[0]
        wanted, negated = value(want)
        if (got == wanted) == negated:
            return f"the pixel is {got}"

    def check_box(self, check, pgm, x, y, w, h, how, want):
        rows = self.pgm(pgm).box(number(x), number(y), number(w), number(h))
        wanted, negated = value(want)
        found = sum(row.count(wanted) for row in rows)
        others = sum(len(row) for row in rows) - found
        if negated:
            found, others = others, found
        if how not in ("all", "has", "no"):
            raise Fatal(f"a box is checked with all, has or no: \"{check}\"")
        if ((how == "all" and others) or (how == "has" and not found)
                or (how == "no" and found)):
            return f"{found} pixels are {want}, {others} are not"

    def check_pixels(self, check, pgm, want, least):
        screen = self.pgm(pgm)
        wanted, negated = value(want)
        total = screen.width * screen.height
        pixels = screen.pixels[:total]
        found = total - pixels.count(wanted) if negated else pixels.count(wanted)
        need = total * number(least[:-1]) // 100 if least.endswith("%") else number(least)
        if found < need:
            return f"{found} of {total} pixels are {want}"

    def check_same(self, check, first, second, *box):
        if len(box) not in (0, 4):
            raise Fatal(f"malformed check \"{check}\"")
        a, b = self.pgm(first), self.pgm(second)
        if (a.width, a.height) != (b.width, b.height):
            return "the screens differ in size"
        bx, by, bw, bh = (number(v) for v in box) if box else (0, 0, 0, 0)
        if bw or bh:
            a.box(bx, by, bw, bh)  # the box must lie on the screen
        right = bx + bw
        for row in range(a.height):
            if by <= row < by + bh:
                one = a.row(0, row, bx) + b"|" + a.row(right, row, a.width - right)
                two = b.row(0, row, bx) + b"|" + b.row(right, row, b.width - right)
            else:
                one, two = a.row(0, row, a.width), b.row(0, row, b.width)
            if one != two:
                return f"the screens differ in row {row}"

    def check_differ(self, check, first, second, x, y, w, h):
        place = [number(v) for v in (x, y, w, h)]
        if self.pgm(first).box(*place) == self.pgm(second).box(*place):
            return "the box is the same on both screens"

    def check_size(self, check, pgm, w, h, maxval=None):
        screen = self.pgm(pgm)
        got = (screen.width, screen.height)
        if got != (number(w), number(h)):
            return f"the screen is {got[0]}x{got[1]}"
        if maxval is not None and screen.maxval != number(maxval):
            return f"the screen's values go up to {screen.maxval}"

    def check_count(self, check, *words):
        parsed = re.fullmatch(r"count ([^ ]+) ([0-9]+) (.+)", check)
        if not parsed:
            raise Fatal(f"malformed check \"{check}\"")
        path, want, needle = parsed.groups()
        got = 0
        if os.path.isfile(os.path.join(self.work, path)):
            with open(os.path.join(self.work, path), **ENCODING) as f:
                got = f.read().count(needle)
        if got != int(want):
            return f"found {got} times"

    def check_line(self, check, *words):
        parsed = re.fullmatch(r"line ([^ ]+) ([0-9]+) (.+)", check)
        if not parsed:
            raise Fatal(f"malformed check \"{check}\"")
        path, number_text, start = parsed.groups()
        lines = []
        if os.path.isfile(os.path.join(self.work, path)):
            with open(os.path.join(self.work, path), **ENCODING) as f:
                lines = f.read().split("\n")
        n = int(number_text)
        if n < 1 or n > len(lines):
            return f"the file has no line {n}"
        if not lines[n - 1].startswith(start):
            return f"line {n} is \"{lines[n - 1].rstrip()}\""

    def check_exists(self, check, path):
        if not os.path.exists(os.path.join(self.work, path)):
            return "the file is not there"

    def check_missing(self, check, path):
        if os.path.exists(os.path.join(self.work, path)):
            return "the file is there"


def fresh_work(work, runtime):
    shutil.rmtree(work, ignore_errors=True)
    if os.path.lexists(work):
        raise Fatal(f"cannot remove the last run's {work}")
    if runtime:
        shutil.copytree(runtime, work, symlinks=True)
    else:
        os.makedirs(work)


def add_program(work, entry):
    dest, sep, source = entry.partition("=")
    if not sep or not dest or not source:
        raise Fatal(f"bad --program \"{entry}\"")
    target = os.path.join(work, dest)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    os.chmod(target, 0o700)


def script_lines(script):
    """The script's lines, when it is a file to read (a device is not)."""
    if not script or not os.path.isfile(script):
        return []
    with open(script, **ENCODING) as f:
        return f.read().split("\n")


def maps_c(host_args):
    for i, arg in enumerate(host_args):
        mapping = arg[len("--drive="):] if arg.startswith("--drive=") else (
            host_args[i + 1] if arg == "--drive" and i + 1 < len(host_args) else None)
        if mapping and mapping[:2].upper() == "C=":
            return True
    return False


def run(args, host_args):
    work = os.path.join(os.getcwd(), "e2e-work", args.name)
    fresh_work(work, args.runtime)
    if args.setup:
        shutil.copyfile(args.setup, os.path.join(work, "setup.ini"))
    for entry in args.program:
        add_program(work, entry)

    checks = []
    for line in script_lines(args.script):
        made = re.fullmatch(r"#> file ([^ ]+) (.*)", line)
        if made:
            path = os.path.join(work, made.group(1))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", **ENCODING) as f:
                f.write(made.group(2))
        elif line.startswith("#= "):
            checks.append(line[3:])
    checks += args.check

    command = [args.binary]
    if args.script:
        command += ["--headless", "--script", args.script]
    if not maps_c(host_args):
        command += ["--drive", "C=" + work]
    command += host_args
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    try:
        done = subprocess.run(command, cwd=work, env=env, stderr=subprocess.PIPE,
                              timeout=args.timeout)
    except subprocess.TimeoutExpired:
        raise Fatal(f"no end within {args.timeout} s: {shlex.join(command)}") from None
    err = done.stderr.decode("utf-8", "replace")
    if done.returncode != args.status:
        status = (f"killed by signal {-done.returncode}" if done.returncode < 0
                  else f"exit status {done.returncode}")
        raise Fatal(f"{status}, expected {args.status}\nstderr:\n{err}")
    if args.quiet and err:
        raise Fatal(f"stderr should be empty:\n{err}")
    for text in args.stderr:
        if text not in err:
            raise Fatal(f"stderr lacks \"{text}\":\n{err}")

    checker = Checker(work)
    failures = []
    for check in checks:
        failure = checker.check(check)
        if failure:
            failures.append(f"  {check}: {failure}\n")
    if failures:
        raise Fatal(f"checks failed (screens in {work}):\n" + "".join(failures))
    return len(checks)


def main(argv):
    host_args = []
    if "--" in argv:
        at = argv.index("--")
        argv, host_args = argv[:at], argv[at + 1:]
    parser = argparse.ArgumentParser(description="Runs orvandel once and checks what it did.")
    parser.add_argument("--binary", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--runtime")
    parser.add_argument("--setup")
    parser.add_argument("--script")
    parser.add_argument("--program", action="append", default=[], metavar="DEST=FILE")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--stderr", action="append", default=[], metavar="TEXT")
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--check", action="append", default=[], metavar="CHECK")
    parser.add_argument("--timeout", type=int, default=60)
    args = parser.parse_args(argv)
    try:
        checked = run(args, host_args)
    except Fatal as e:
        print(f"{args.name}: {e}", file=sys.stderr)
        return 1
    print(f"{args.name}: ok ({checked} checks)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
