#!/usr/bin/env python3
"""The page's font is cut down to a few ranges (web/CMakeLists.txt): every character a string
table or a scene can show must lie in one of them, or the browser draws it as a box."""
import glob
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def page_font_ranges():
    with open(os.path.join(ROOT, "web", "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"--unicodes=([0-9A-Fa-f+U,\-]+)", f.read())
    ranges = []
    for part in m.group(1).split(","):
        lo, _, hi = part.replace("U+", "").partition("-")
        ranges.append((int(lo, 16), int(hi or lo, 16)))
    return ranges


class PageFont(unittest.TestCase):
    def test_every_shown_character_is_in_the_page_font(self):
        ranges = page_font_ranges()
        files = glob.glob(os.path.join(ROOT, "assets", "lang", "*.json")) + glob.glob(
            os.path.join(ROOT, "assets", "scenes", "*.json"))
        self.assertTrue(files)
        missing = {}
        for path in files:
            with open(path, encoding="utf-8") as f:
                for ch in f.read():
                    o = ord(ch)
                    if o >= 0x20 and not any(lo <= o <= hi for lo, hi in ranges):
                        missing.setdefault(f"U+{o:04X}", os.path.relpath(path, ROOT))
        self.assertEqual(missing, {}, "characters the page's font leaves out, with a file that shows each")

    def test_the_ranges_are_read(self):
        ranges = page_font_ranges()
        self.assertIn((0x0400, 0x045F), ranges)  # Russian
        self.assertIn((0x00A0, 0x017F), ranges)  # accented Latin


if __name__ == "__main__":
    sys.dont_write_bytecode = True
    unittest.main()
