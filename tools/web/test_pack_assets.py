#!/usr/bin/env python3
"""The page's data split: what the start scene names (through the files it names) comes before
the menu, what only other scenes name comes after it, and what no scene names stays early; the
later file reads back as the files it was made from."""
import json
import os
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache folder left beside the packer
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pack_assets as P  # noqa: E402


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def read_later(path):
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack("<I", data[:4])
    index, at, files = json.loads(data[4:4 + n]), 4 + n, {}
    for name, size in index:
        files[name] = data[at:at + size]
        at += size
    assert at == len(data), "the index covers the whole file"
    return files


class Split(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        t = self.tmp.name
        self.assets, self.generated = os.path.join(t, "assets"), os.path.join(t, "generated")
        self.first, self.later, self.stamp = os.path.join(t, "first"), os.path.join(t, "later.data"), os.path.join(t, "stamp")
        write(os.path.join(self.assets, "scenes", "build.json"), json.dumps({"scenes": ["menu", "course"], "start": "menu"}))
        write(os.path.join(self.assets, "scenes", "menu.json"), json.dumps(
            {"objects": [{"id": "a", "components": [{"clip": "sounds/click.wav", "page": "prefabs/page.json",
                                                     "next": "course"}]}]}, indent=2))
        # The menu names the shared sound through a prefab it names.
        write(os.path.join(self.assets, "prefabs", "page.json"), json.dumps({"sound": ["sounds/both.ogg"]}))
        write(os.path.join(self.assets, "scenes", "course.json"), json.dumps(
            {"objects": [{"music": "sounds/music.ogg", "rooms": "prefabs/rooms.json", "more": "sounds/both.ogg"}]}))
        write(os.path.join(self.assets, "prefabs", "rooms.json"), json.dumps({"picture": "pictures/wall.png"}))
        write(os.path.join(self.assets, "anim", "unnamed.json"), "{ }")
        write(os.path.join(self.assets, "README.md"), "words")
        write(os.path.join(self.assets, "scenes", "broken.json"), "{ not json")
        for name in ("click.wav", "both.ogg", "music.ogg"):
            write(os.path.join(self.generated, "sounds", name), name * 100)
        write(os.path.join(self.generated, "pictures", "wall.png"), b"\x89PNG" + bytes(range(256)))

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self):
        P.main(self.assets, self.generated, self.first, self.later, self.stamp)

    def first_files(self):
        out = set()
        for folder, _, names in os.walk(self.first):
            out |= {os.path.relpath(os.path.join(folder, n), self.first) for n in names}
        return out

    def test_each_file_goes_where_the_scenes_that_name_it_say(self):
        self.pack()
        self.assertEqual(self.first_files(), {
            "assets/scenes/build.json", "assets/scenes/menu.json", "assets/prefabs/page.json",
            "assets/anim/unnamed.json", "generated-assets/sounds/click.wav", "generated-assets/sounds/both.ogg",
            "later-scenes.txt"})
        later = read_later(self.later)
        self.assertEqual(set(later), {
            "/assets/scenes/course.json", "/assets/scenes/broken.json", "/assets/prefabs/rooms.json",
            "/generated-assets/sounds/music.ogg", "/generated-assets/pictures/wall.png"})
        with open(os.path.join(self.first, "later-scenes.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "broken\ncourse\n")

    def test_json_is_unindented_and_everything_else_kept_byte_for_byte(self):
        self.pack()
        with open(os.path.join(self.first, "assets", "scenes", "menu.json"), encoding="utf-8") as f:
            text = f.read()
        self.assertNotIn(" ", text)
        with open(os.path.join(self.assets, "scenes", "menu.json"), encoding="utf-8") as f:
            self.assertEqual(json.loads(text), json.load(f))
        later = read_later(self.later)
        with open(os.path.join(self.generated, "pictures", "wall.png"), "rb") as f:
            self.assertEqual(later["/generated-assets/pictures/wall.png"], f.read())
        # A file that is not JSON reaches the game as it is, for its loader to name the fault.
        self.assertEqual(later["/assets/scenes/broken.json"], b"{ not json")

    def test_a_second_run_changes_nothing_and_a_gone_or_moved_file_leaves_the_first_part(self):
        self.pack()
        with open(self.later, "rb") as f:
            before = f.read()
        os.utime(self.stamp, (1, 1))
        self.pack()
        self.assertEqual(os.stat(self.stamp).st_mtime, 1, "nothing changed, so nothing relinks")
        with open(self.later, "rb") as f:
            self.assertEqual(f.read(), before)
        # The menu's prefab goes: it leaves the first part, and its sound, which now only the
        # course names, goes to the later one.
        write(os.path.join(self.assets, "scenes", "menu.json"), json.dumps({"objects": []}))
        os.remove(os.path.join(self.assets, "prefabs", "page.json"))
        self.pack()
        self.assertNotEqual(os.stat(self.stamp).st_mtime, 1)
        self.assertNotIn("assets/prefabs/page.json", self.first_files())
        self.assertNotIn("generated-assets/sounds/both.ogg", self.first_files())
        self.assertFalse(os.path.exists(os.path.join(self.first, "assets", "prefabs")), "no empty folder left")
        self.assertIn("/generated-assets/sounds/both.ogg", read_later(self.later))


if __name__ == "__main__":
    unittest.main()
