#!/usr/bin/env python3
"""The user's files end to end: the built program, driven by a script made
here, and the files it leaves on disk.

    user_files.py --binary orvandel --runtime DIR --work DIR CASE

Every case runs in a sandbox of its own under WORK (made afresh):

    run/       a copy of the runtime directory: the start-up directory
    home/      HOME, with the XDG directories below it
    tmp/       TMPDIR

and every drive, C: included, is mapped into the sandbox, except in the
default drive map's case, which runs the program in a private mount
namespace where the host root is read-only and only the sandbox (under
/tmp) is writable, so a broken rule can harm nothing. A case that needs
what the machine cannot give (a mount namespace) is skipped with status 77.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIP = 77


class Failure(Exception):
    pass


class Script:
    """The lines of a script; the file manager's fields by their keys."""

    def __init__(self):
        self.lines = ["wait 10"]

    def add(self, *lines):
        # USER_FILES_SHOTS=1: a picture after each line in the sandbox's
        # shots/ (kept when the case fails), to see where a script went astray.
        for line in lines:
            self.lines.append(line)
            if os.environ.get("USER_FILES_SHOTS") and line.startswith(("key", "type")):
                self.lines.append("save-screen ../shots/%03d.png" % len(self.lines))

    def open_file_manager(self):
        self.add("key RIGHT", "key ENTER", "wait 5")
        self.directory = "\\"

    def enter_directory(self, dos_dir):
        """Replaces the directory field's text; the page starts at its top."""
        self.add("key d", "key END")
        self.add(*["key BACKSPACE"] * len(self.directory))
        self.add('type "%s"' % dos_dir, "key ENTER", "wait 5")
        self.directory = dos_dir

    def select_row(self, row):
        """Selects a row of a page just read (no row selected yet)."""
        self.add(*["key DOWN"] * (row + 1))

    def exit(self):
        self.add("wait 5", "key ESC", "key ENTER")

    def text(self):
        return "\n".join(self.lines) + "\n"


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(content)


def read(path):
    with open(path) as f:
        return f.read()


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Sandbox:
    def __init__(self, root, runtime):
        self.root = root
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(runtime, self.path("run"), symlinks=True)
        for d in ("home", "tmp", "shots"):
            os.makedirs(self.path(d))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def drive_c(self):
        """The options that make the sandbox drive C: (C:\\RUN the start)."""
        return ["--drive", "C=" + self.root]

    def add_program(self, name, source):
        """A host program in the runtime directory (an extension-less
        executable, listed as NAME.EXE)."""
        shutil.copyfile(source, self.path("run", name))
        os.chmod(self.path("run", name), 0o755)

    def add_script(self, name, text):
        """A shell script in the runtime directory, a host program too."""
        write(self.path("run", name), "#!/bin/sh\n" + text)
        os.chmod(self.path("run", name), 0o755)

    def environment(self):
        env = dict(os.environ)
        home = self.path("home")
        env.update(HOME=home, TMPDIR=self.path("tmp"), XDG_CONFIG_HOME=home + "/.config",
                   XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                   XDG_STATE_HOME=home + "/.local/state")
        return env

    def run(self, binary, script, options=(), wrap=()):
        script_path = self.path("script.txt")
        write(script_path, script.text())
        command = list(wrap) + [binary, "--headless", "--script", script_path] + list(options)
        done = subprocess.run(command, cwd=self.path("run"), env=self.environment(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        expect(done.returncode == 0, "exit status %d: %s" % (done.returncode, done.stderr.decode()))
        return done


def dos_form(host_path):
    """The DOS path of a host path whose every component is a plain 8.3 name."""
    return "C:" + host_path.replace("/", "\\").upper()


def namespace_with_read_only_root(sandbox):
    """The command prefix that runs a program with the host root read-only
    and only `sandbox` writable; None where no mount namespace can be made."""
    inner = 'mount --bind "$0" "$0" && mount -o remount,bind,ro / && exec "$@"'
    prefix = ["unshare", "-rm", "sh", "-c", inner, sandbox]
    try:
        probe = subprocess.run(prefix + ["sh", "-c", "! touch /.orvandel-probe 2>/dev/null"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return prefix if probe.returncode == 0 else None


# --- the cases ------------------------------------------------------------


def case_default_map(binary, runtime, work, marker):
    """The default C: (the host root) takes writes only in the home, runtime
    and temporary directories: a paste and a delete elsewhere meet "write
    protection" and change nothing; a paste into the home is made."""
    if os.path.realpath("/tmp") != "/tmp":
        return "skipped: /tmp is a link here"
    # An 8.3 name for the sandbox, so the script can name it in DOS form.
    root = tempfile.mkdtemp(prefix="", dir="/tmp")
    try:
        box = Sandbox(root, runtime)
        write(box.path("home", "docs", "NOTE.TXT"), "mine")
        write(box.path("outside", "KEEP.TXT"), "keep")
        os.makedirs(box.path("home", "copy"))
        wrap = namespace_with_read_only_root(root)
        if wrap is None:
            shutil.rmtree(root, ignore_errors=True)
            return "skipped: no private mount namespace with a read-only root can be made here"

        s = Script()
        s.open_file_manager()
        s.enter_directory(dos_form(box.path("home", "docs")) + "\\")
        s.select_row(2)  # . .. NOTE.TXT
        s.add("key CTRL+C")
        s.enter_directory(dos_form(box.path("outside")) + "\\")
        s.add("key CTRL+V", "wait 5", "key ENTER", "wait 5")  # the write-protection box
        s.select_row(2)  # . .. KEEP.TXT
        # Yes; the write-protection box; "Error 83 when deleting file".
        s.add("key DEL", "wait 5", "key ENTER", "wait 5", "key ENTER", "wait 5", "key ENTER", "wait 5")
        s.enter_directory(dos_form(box.path("home", "copy")) + "\\")
        s.add("key CTRL+V", "wait 5")
        s.exit()
        box.run(binary, s, wrap=wrap)

        expect(not os.path.exists(box.path("outside", "NOTE.TXT")), "a paste outside the home was made")
        expect(read(box.path("outside", "KEEP.TXT")) == "keep", "a file outside the home was deleted")
        expect(read(box.path("home", "copy", "NOTE.TXT")) == "mine", "the paste into the home is missing")
    except Failure as failure:
        raise Failure("%s (the sandbox stays: %s)" % (failure, root))
    shutil.rmtree(root, ignore_errors=True)
    return None


def case_program_alias(binary, runtime, work, marker):
    """A document whose long extension starts with a program's is no program
    by its alias: Open on notes.batch (NOTES~1.BA_) runs none of its lines."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "notes.batch"), "MARKER\r\n")
    box.add_program("MARKER", marker)
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. NOTES~1.BA_
    s.add("key ENTER", "wait 10")
    s.exit()
    box.run(binary, s, box.drive_c())
    for where in ("docs", "run"):
        expect(not os.path.exists(box.path(where, "MARKER.TXT")), "the document ran as a batch file")
    return None


def case_full_disk_replace(binary, runtime, work, marker):
    """Yes to "Replace OLD.TXT?" on a full disk: "Error 20" and the old file
    whole, nothing else left there."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "OLD.TXT"), "new " * 50000)
    write(box.path("small.after", ".keep"), "")
    os.makedirs(box.path("small"))
    # A 64 KiB tmpfs at small/ in a private mount namespace; what it holds
    # at the end is copied to small.after/ before the namespace goes.
    inner = ('mount -t tmpfs -o size=64k tmpfs "$0" && printf old > "$0/OLD.TXT" && "$@"; '
             's=$?; cp -a "$0/." "$0.after/"; exit $s')
    wrap = ["unshare", "-rm", "sh", "-c", inner, box.path("small")]
    probe = subprocess.run(wrap + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        return "skipped: no tmpfs can be mounted here"
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. OLD.TXT
    s.add("key CTRL+C")
    s.enter_directory("C:\\SMALL\\")
    s.add("key CTRL+V", "wait 5", "key ENTER", "wait 20", "key ENTER", "wait 5")  # Yes; "Error 20"
    s.exit()
    box.run(binary, s, box.drive_c(), wrap=wrap)
    after = sorted(n for n in os.listdir(box.path("small.after")) if n != ".keep")
    expect(after == ["OLD.TXT"], "the full disk holds %s" % after)
    expect(read(box.path("small.after", "OLD.TXT")) == "old", "the old file was not kept whole")
    return None


def case_killed_copy(binary, runtime, work, marker):
    """The shell killed while it pastes over OLD.DAT: the old file whole, and
    the next start removes what the copy left (its hidden scratch file)."""
    box = Sandbox(work, runtime)
    os.makedirs(box.path("docs"))
    with open(box.path("docs", "OLD.DAT"), "wb") as f:
        f.truncate(1 << 30)  # sparse: the copy takes long, the disk holds little
    write(box.path("dest", "OLD.DAT"), "old")
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. OLD.DAT
    s.add("key CTRL+C")
    s.enter_directory("C:\\DEST\\")
    s.add("key CTRL+V", "wait 5", "key ENTER", "wait 100000")  # Yes, and the copy runs
    write(box.path("script.txt"), s.text())
    shell = subprocess.Popen([binary, "--headless", "--script", box.path("script.txt")] + box.drive_c(),
                             cwd=box.path("run"), env=box.environment(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    try:
        while not [n for n in os.listdir(box.path("dest")) if n.startswith(".")]:
            expect(shell.poll() is None, "the shell ended before the copy began")
            expect(os.path.getsize(box.path("dest", "OLD.DAT")) == 3, "the old file is being overwritten")
            expect(time.time() < deadline, "no copy began within a minute")
            time.sleep(0.001)
    finally:
        shell.kill()
        shell.wait()
    expect(read(box.path("dest", "OLD.DAT")) == "old", "the old file was not kept whole")
    left = [n for n in os.listdir(box.path("dest")) if n != "OLD.DAT"]
    expect(len(left) == 1, "the killed copy left %s" % left)

    s = Script()
    s.exit()
    box.run(binary, s, box.drive_c())
    expect(os.listdir(box.path("dest")) == ["OLD.DAT"], "the next start left %s" % os.listdir(box.path("dest")))
    expect(read(box.path("dest", "OLD.DAT")) == "old", "the next start changed the old file")
    return None


def trash_info(path):
    """The decoded Path and the DeletionDate of a .trashinfo file."""
    lines = read(path).splitlines()
    expect(lines[0] == "[Trash Info]", "%s: %s" % (path, lines))
    keys = dict(line.split("=", 1) for line in lines[1:])
    expect(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", keys.get("DeletionDate", "")) is not None,
           "%s: no deletion date" % path)
    return urllib.parse.unquote(keys["Path"])


def case_trash(binary, runtime, work, marker):
    """Delete sends a file and a tree (through DELTREE) to the home Trash,
    from where moving them back restores them; a Cut leaves nothing there."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "MOVE.TXT"), "moved")
    write(box.path("docs", "NOTE.TXT"), "note")
    write(box.path("docs", "TREE", "SUB", "IN.TXT"), "in")
    os.makedirs(box.path("dest"))
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. MOVE.TXT NOTE.TXT TREE
    s.add("key CTRL+X")
    s.enter_directory("C:\\DEST\\")
    s.add("key CTRL+V", "wait 5")
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. NOTE.TXT TREE
    s.add("key DEL", "wait 5", "key ENTER", "wait 5")  # Delete file NOTE.TXT? Yes
    s.add("key DEL", "wait 5", "key ENTER", "wait 20")  # . .. TREE: Delete directory TREE using DELTREE? Yes
    s.exit()
    box.run(binary, s, box.drive_c())

    trash = box.path("home", ".local", "share", "Trash")
    expect(read(box.path("dest", "MOVE.TXT")) == "moved", "the Cut did not move MOVE.TXT")
    expect(sorted(os.listdir(os.path.join(trash, "files"))) == ["NOTE.TXT", "TREE"],
           "the Trash holds %s" % os.listdir(os.path.join(trash, "files")))
    for name, original in (("NOTE.TXT", box.path("docs", "NOTE.TXT")), ("TREE", box.path("docs", "TREE"))):
        expect(not os.path.exists(original), "%s was not deleted" % name)
        path = trash_info(os.path.join(trash, "info", name + ".trashinfo"))
        expect(path == os.path.realpath(original), "%s's Path is %s" % (name, path))
        os.rename(os.path.join(trash, "files", name), path)
    expect(read(box.path("docs", "NOTE.TXT")) == "note", "NOTE.TXT came back changed")
    expect(read(box.path("docs", "TREE", "SUB", "IN.TXT")) == "in", "the tree came back changed")
    return None


def case_long_names(binary, runtime, work, marker):
    """Copies of long-named entries keep their long names (a file, a
    directory through XCOPY) and answer to their aliases (a second paste
    asks); a target whose own entry answers to the alias is the target."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "Meeting notes final version.txt"), "minutes")
    write(box.path("docs", "Project plans", "Sub folder", "a.txt"), "a")
    write(box.path("other", "Meeting agenda.txt"), "agenda")
    os.makedirs(box.path("dest"))
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)  # . .. MEETIN~1.TXT PROJEC~1
    s.add("key CTRL+C")
    s.enter_directory("C:\\DEST\\")
    s.add("key CTRL+V", "wait 5", "key CTRL+V", "wait 5", "key ESC", "wait 5")  # the second asks: No
    s.enter_directory("C:\\DOCS\\")
    s.select_row(3)
    s.add("key CTRL+C")
    s.enter_directory("C:\\DEST\\")
    s.add("key CTRL+V", "wait 5", "key ENTER", "wait 20")  # Copy directory PROJEC~1\ using XCOPY? Yes
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)
    s.add("key CTRL+C")
    s.enter_directory("C:\\OTHER\\")
    s.add("key CTRL+V", "wait 5", "key ENTER", "wait 5")  # Replace MEETIN~1.TXT? Yes
    s.exit()
    box.run(binary, s, box.drive_c())
    dest = sorted(os.listdir(box.path("dest")))
    expect(dest == ["Meeting notes final version.txt", "Project plans"], "the destination holds %s" % dest)
    expect(read(box.path("dest", "Meeting notes final version.txt")) == "minutes", "the copy's bytes")
    expect(read(box.path("dest", "Project plans", "Sub folder", "a.txt")) == "a", "the directory's copy")
    expect(os.listdir(box.path("other")) == ["Meeting agenda.txt"], "other holds %s" % os.listdir(box.path("other")))
    expect(read(box.path("other", "Meeting agenda.txt")) == "minutes", "the own entry was not the target")
    return None


def case_tail_words(binary, runtime, work, marker):
    """A program that records its arguments gets the host names of the
    working directory's entries that its tail names in other letters or by
    their aliases, from the Run dialog and from COMMAND.COM's prompt (the
    file manager's Alt+T); options and names of nothing stay as typed."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "lower.txt"), "")
    write(box.path("docs", "Meeting notes final version.txt"), "")
    box.add_program("MARKER", marker)
    s = Script()
    s.add("key ENTER", "key p", 'type "MARKER"', "key TAB", 'type "LOWER.TXT MEETIN~1.TXT -n NOTHING.TXT"',
          "key TAB", 'type "C:\\DOCS"', "key ENTER", "wait 20", "key SPACE", "wait 10", "key ALT+F4", "wait 5")
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.add("key ALT+T", "wait 20", 'type "MARKER Lower.txt meetin~1.txt /X"', "key ENTER", "wait 20",
          'type "EXIT"', "key ENTER", "wait 10")
    s.exit()
    box.run(binary, s, box.drive_c())
    got = read(box.path("docs", "MARKER.TXT")).splitlines() if os.path.exists(box.path("docs", "MARKER.TXT")) else []
    expect(got == ["ran lower.txt Meeting notes final version.txt -n NOTHING.TXT",
                   "ran lower.txt Meeting notes final version.txt /X"], "the program got %s" % got)
    return None


def case_stale_aliases(binary, runtime, work, marker):
    """Delete LONGFI~1.TXT, paste another folder's LONGFI~1.TXT, edit it, paste
    again: "Replace?" comes, and No keeps the edit. DELTREE on a LONGDI~1\\
    shown before a host change deletes nothing the user never named."""
    box = Sandbox(work, runtime)
    write(box.path("a", "Long file a.txt"), "source")
    write(box.path("b", "Long file b.txt"), "b")
    write(box.path("e", "Long dir one", "keep.txt"), "keep")
    # Host programs the script starts from COMMAND.COM: an edit, and a host
    # change behind the shell's back.
    box.add_script("EDITIT", 'printf edited > "$1"\n')
    box.add_script("CHANGE", 'mv "Long dir one" Other && mkdir LONGDI~1 && printf theirs > LONGDI~1/t.txt\n')
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\B\\")
    s.select_row(2)  # . .. LONGFI~1.TXT
    s.add("key DEL", "wait 5", "key ENTER", "wait 5")
    s.enter_directory("C:\\A\\")
    s.select_row(2)
    s.add("key CTRL+C")
    s.enter_directory("C:\\B\\")
    s.add("key CTRL+V", "wait 5")
    s.add("key ALT+T", "wait 20", 'type "EDITIT LONGFI~1.TXT"', "key ENTER", "wait 20", 'type "EXIT"', "key ENTER",
          "wait 10")
    s.add("key CTRL+V", "wait 5", "key ESC", "wait 5")  # Replace LONGFI~1.TXT? No
    s.enter_directory("C:\\E\\")
    s.select_row(2)  # . .. LONGDI~1\\, shown before the change
    s.add("key ALT+T", "wait 20", 'type "CHANGE"', "key ENTER", "wait 20", 'type "EXIT"', "key ENTER", "wait 10")
    # Delete directory LONGDI~1 using DELTREE? Yes; DELTREE finds nothing and waits for a key.
    s.add("key DEL", "wait 5", "key ENTER", "wait 20", "key SPACE", "wait 10")
    s.exit()
    box.run(binary, s, box.drive_c())
    expect(sorted(os.listdir(box.path("b"))) == ["Long file a.txt"], "b holds %s" % os.listdir(box.path("b")))
    expect(read(box.path("b", "Long file a.txt")) == "edited", "the edit was overwritten")
    expect(read(box.path("e", "LONGDI~1", "t.txt")) == "theirs", "DELTREE deleted the host's LONGDI~1")
    expect(read(box.path("e", "Other", "keep.txt")) == "keep", "DELTREE deleted the renamed directory")
    return None


def case_link_off_map(binary, runtime, work, marker):
    """With C: mapped to a folder, a link in it that leads off the map takes
    no paste, delete or new directory; it can still be listed and read."""
    box = Sandbox(work, runtime)
    outside = work + ".outside"
    shutil.rmtree(outside, ignore_errors=True)
    write(os.path.join(outside, "THEIRS.TXT"), "theirs")
    write(box.path("docs", "NOTE.TXT"), "note")
    os.symlink(outside, box.path("away"))
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)
    s.add("key CTRL+C")
    s.enter_directory("C:\\AWAY\\")
    s.add("key CTRL+V", "wait 5")  # refused: the paste stops
    s.select_row(2)  # . .. THEIRS.TXT
    s.add("key DEL", "wait 5", "key ENTER", "wait 5", "key ENTER", "wait 5")  # Yes; "Error 5 when deleting file"
    s.add("key c", "wait 5", "key n", 'type "NEWDIR"', "key ENTER", "wait 5", "key ENTER", "wait 5")  # "Error 5"
    s.exit()
    try:
        box.run(binary, s, box.drive_c())
        expect(os.listdir(outside) == ["THEIRS.TXT"], "off the map: %s" % os.listdir(outside))
        expect(read(os.path.join(outside, "THEIRS.TXT")) == "theirs", "a file off the map was changed")
    finally:
        shutil.rmtree(outside, ignore_errors=True)
    return None


def case_case_rename(binary, runtime, work, marker):
    """Renaming NOTE.TXT to note.txt answers 5, as DOS does, and changes
    nothing."""
    box = Sandbox(work, runtime)
    write(box.path("docs", "NOTE.TXT"), "note")
    s = Script()
    s.open_file_manager()
    s.enter_directory("C:\\DOCS\\")
    s.select_row(2)
    # The Rename dialog: its field, the new name, Enter; then the error box.
    s.add("key n", "wait 5", "key t", 'type "note.txt"', "key ENTER", "wait 5",
          "key ENTER", "wait 5")
    s.exit()
    box.run(binary, s, box.drive_c())
    expect(os.listdir(box.path("docs")) == ["NOTE.TXT"], "docs holds %s" % os.listdir(box.path("docs")))
    return None


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runtime", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--marker", required=True, help="the test program that records its arguments")
    parser.add_argument("case", choices=sorted(CASES))
    args = parser.parse_args()
    name = os.path.basename(args.binary)
    try:
        work = os.path.join(args.work, args.case + "-" + name)
        skipped = CASES[args.case](args.binary, args.runtime, work, args.marker)
    except Failure as failure:
        print("%s (%s): %s" % (args.case, name, failure))
        return 1
    if skipped:
        print("%s (%s): %s" % (args.case, name, skipped))
        return SKIP
    print("%s (%s): ok" % (args.case, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
