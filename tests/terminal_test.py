#!/usr/bin/env python3
"""The menu at a terminal, typed key by key under a pseudo-terminal: line editing,
history and Tab completion, each converting the right file, and a plain session that
looks on the screen exactly as it does without the line editor.

    tests/terminal_test.py path/to/rgbconv path/to/rgbconv_without_line_editing
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

BINARY = ""
PLAIN_BINARY = ""

LEFT, UP, HOME, END = "\x1b[D", "\x1b[A", "\x1b[H", "\x1b[F"
COLUMNS = 80


def render(raw):
    """The screen a terminal shows for this output: lines of text, trailing blanks
    dropped. Knows the controls the line editor and the terminal driver send."""
    rows, row, col = [[]], 0, 0

    def put(ch):
        nonlocal col
        line = rows[row]
        line.extend(" " * (col + 1 - len(line)))
        line[col] = ch
        col = min(col + 1, COLUMNS - 1)

    text = raw.decode("utf-8", "replace")
    i = 0
    while i < len(text):
        ch = text[i]
        i += 1
        if ch == "\x1b":
            m = re.match(r"\[([?0-9;]*)([@A-Za-z])", text[i:])
            if not m:
                i += 1  # a two-character escape, such as ESC =
                continue
            i += m.end()
            params, final = m.group(1), m.group(2)
            n = int(params) if params.isdigit() else 1
            line = rows[row]
            if final == "G":
                col = n - 1
            elif final == "C":
                col = min(col + n, COLUMNS - 1)
            elif final == "D":
                col = max(col - n, 0)
            elif final == "A":
                row = max(row - n, 0)
            elif final == "B":
                row += n
                rows.extend([] for _ in range(row + 1 - len(rows)))
            elif final == "K":
                del line[col:]
            elif final == "J":
                del line[col:]
                del rows[row + 1:]
            elif final == "P":
                del line[col:col + n]
            elif final == "@":
                line[col:col] = [" "] * n
            continue
        if ch == "\r":
            col = 0
        elif ch == "\n":
            row += 1
            if row == len(rows):
                rows.append([])
        elif ch == "\b":
            col = max(col - 1, 0)
        elif ch == "\t":
            col = min((col // 8 + 1) * 8, COLUMNS - 1)
        elif ch == "\a":
            pass
        elif ch >= " ":
            put(ch)
    lines = ["".join(line).rstrip() for line in rows]
    while lines and not lines[-1]:
        lines.pop()
    return lines


class Terminal:
    """The program on a pseudo-terminal of 80 columns, in a folder."""

    def __init__(self, binary, directory):
        self.raw = b""
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(directory)
                os.environ["TERM"] = "xterm"
                os.execv(binary, [binary])
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, COLUMNS, 0, 0))
        self.status = None

    def read(self, quiet, limit=10.0):
        """Reads until nothing has come for `quiet` seconds; False at the end."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                return True
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            self.raw += data
        return True

    def screen(self):
        return render(self.raw)

    def wait_for(self, shown, limit=10.0):
        """Waits until the cursor's line ends with `shown` (and the output rests)."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.read(0.05, 1.0)
            lines = self.screen()
            if lines and lines[-1].endswith(shown):
                self.read(0.1)
                return
        raise AssertionError(f"no {shown!r} on the screen:\n" + "\n".join(self.screen()))

    def type(self, keys):
        """Types the keys one by one; an escape sequence counts as one key."""
        for key in re.findall(r"\x1b\[[A-Z]|.", keys, re.S):
            os.write(self.fd, key.encode())
            self.read(0.03, 2.0)

    def answer(self, keys, next_prompt):
        self.type(keys + "\r")
        if next_prompt:
            self.wait_for(next_prompt)

    def finish(self, limit=10.0):
        """Reads to the end of the output and waits for the program to exit."""
        deadline = time.monotonic() + limit
        while self.read(0.2, 1.0):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end:\n" + "\n".join(self.screen()))
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        self.status = os.waitstatus_to_exitcode(status)
        return self.status


MENU = "Process number ?"
NAME_RGB = "File name (.rgb) ***"
NAME_BMP = "File name (.bmp) ***"
SIZE = "***"


class at_a_terminal(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="rgbconv-terminal-")
        self.addCleanup(shutil.rmtree, self.directory)
        # A 4 x 3 picture, and the BMP file the command line makes of it.
        self.picture = bytes((7 * i + 3) % 256 for i in range(36))
        self.write("photo.rgb", self.picture)
        subprocess.run([BINARY, "-s", "4x3", self.path("photo.rgb"), self.path("expected.bmp")], check=True)
        self.expected_bmp = self.read_file("expected.bmp")
        os.remove(self.path("expected.bmp"))

    def path(self, name):
        return os.path.join(self.directory, name)

    def write(self, name, data):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read_file(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def start(self, binary=None):
        terminal = Terminal(binary or BINARY, self.directory)
        self.addCleanup(lambda: terminal.status is None and os.kill(terminal.pid, signal.SIGKILL))
        terminal.wait_for(MENU)
        return terminal

    def test_left_arrow_corrects_a_name(self):
        t = self.start()
        t.answer("4", NAME_RGB)
        t.answer("phoo" + LEFT + "t", SIZE)
        t.answer("4 3", MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        self.assertIn("        File name (.rgb) *** photo", t.screen())
        self.assertEqual(self.read_file("photo.bmp"), self.expected_bmp)

    def test_editing_keys(self):
        t = self.start()
        t.answer("4", NAME_RGB)
        for keys, line in [("abc def\x17", "abc"),            # Ctrl-W: the word before the cursor
                           ("\x15", ""),                       # Ctrl-U: the line
                           ("xyz" + HOME + "q", "qxyz"),       # Home
                           ("\x01\x0b", ""),                   # Ctrl-A, Ctrl-K: to the end
                           ("hoto\x01p" + END + "zz\x7f\x7f", "photo")]:  # Ctrl-A, End, Backspace
            t.type(keys)
            self.assertEqual(t.screen()[-1], ("        File name (.rgb) *** " + line).rstrip(), keys)
        t.answer("", SIZE)
        t.answer("4 3", MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        self.assertEqual(self.read_file("photo.bmp"), self.expected_bmp)

    def test_up_arrow_recalls_the_previous_line(self):
        t = self.start()
        t.answer("4 photo 4 3", MENU)
        os.remove(self.path("photo.bmp"))
        t.answer(UP, MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        self.assertEqual(t.screen().count(" Process number ?  4 photo 4 3"), 2, "\n".join(t.screen()))
        self.assertEqual(self.read_file("photo.bmp"), self.expected_bmp)

    def test_tab_completes_a_name_at_row_4(self):
        self.write("phone.cpi", b"not a planar file")
        t = self.start()
        t.answer("4", NAME_RGB)
        t.type("pho\t")
        self.assertEqual(t.screen()[-1], "        File name (.rgb) *** photo")
        t.answer("", SIZE)
        t.answer("4 3", MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        self.assertEqual(self.read_file("photo.bmp"), self.expected_bmp)

    def test_tab_completes_folders_and_names_at_row_8_and_lists_the_choices(self):
        self.write("sub/photo.bmp", self.expected_bmp)
        self.write("sub/phone.bmp", self.expected_bmp)
        t = self.start()
        t.answer("8", NAME_BMP)
        t.type("su\t")
        self.assertEqual(t.screen()[-1], "        File name (.bmp) *** sub/")
        t.type("ph\t")  # as far as both go
        self.assertEqual(t.screen()[-1], "        File name (.bmp) *** sub/pho")
        t.type("\t")
        screen = t.screen()
        self.assertEqual(screen[-2], "phone  photo", "\n".join(screen))
        self.assertEqual(screen[-1], "        File name (.bmp) *** sub/pho")
        t.type("t\t")
        self.assertEqual(t.screen()[-1], "        File name (.bmp) *** sub/photo")
        t.answer("", SIZE)
        t.answer("4 3", MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        self.assertEqual(self.read_file("sub/photo.rgb"), self.picture)

    def test_tab_at_the_menu_and_size_prompts_does_nothing(self):
        t = self.start()
        t.type("\t")
        t.answer("4", NAME_RGB)
        t.answer("photo", SIZE)
        t.type("\t")
        t.answer("4 3", MENU)
        t.answer("0", None)
        self.assertEqual(t.finish(), 0)
        screen = t.screen()
        self.assertIn(" Process number ?  4", screen)
        self.assertIn("        Image size x, y  *** 4 3", screen)
        self.assertEqual(self.read_file("photo.bmp"), self.expected_bmp)

    def test_ctrl_d_ends_the_input(self):
        t = self.start()
        t.answer("4", NAME_RGB)
        t.type("ph\x01\x04")  # Ctrl-D on a line that is not empty deletes
        self.assertEqual(t.screen()[-1], "        File name (.rgb) *** h")
        t.type("\x04")
        self.assertEqual(t.screen()[-1], "        File name (.rgb) ***")
        t.type("\x04")
        self.assertEqual(t.finish(), 1)  # the input ended inside a conversion's questions
        self.assertEqual(t.screen()[-1], "        File name (.rgb) ***")
        self.assertFalse(os.path.exists(self.path("photo.bmp")))

    def test_ctrl_c_ends_the_program(self):
        for binary in (BINARY, PLAIN_BINARY):
            t = self.start(binary)
            t.answer("4", NAME_RGB)
            t.type("pho\x03")
            self.assertEqual(t.finish(), -signal.SIGINT)
            self.assertFalse(os.path.exists(self.path("photo.bmp")))

    def test_a_plain_session_looks_as_without_the_line_editor(self):
        self.write("lena.rgb", self.picture)
        screens = []
        for binary in (BINARY, PLAIN_BINARY):
            for name in ("lena.bmp", "photo.bmp"):
                if os.path.exists(self.path(name)):
                    os.remove(self.path(name))
            t = self.start(binary)
            t.answer("4", NAME_RGB)
            t.answer("lena", SIZE)
            t.answer("4 3", MENU)
            t.answer("6 lena 4 3", MENU)
            t.answer("4 photo", SIZE)
            t.answer("4 3", MENU)
            t.answer("0", None)
            self.assertEqual(t.finish(), 1)  # lena.cpi is not there
            screens.append(t.screen())
            self.assertEqual(self.read_file("lena.bmp"), self.expected_bmp)
        self.assertEqual(screens[0], screens[1])
        self.assertIn("        File name (.rgb) ***    Image size x, y  *** 4 3", screens[0])
        self.assertIn("rgbconv: lena.cpi: No such file or directory", screens[0])


if __name__ == "__main__":
    BINARY, PLAIN_BINARY = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
