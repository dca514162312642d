#!/usr/bin/env python3
"""Course generator checks: a broken description names its file, item and field; things on
beats stand where the camera is when the beat sounds."""
import contextlib
import copy
import io
import json
import os
import re
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache folder left beside the generator
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_courses as G  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def shipped(name):
    with open(os.path.join(ROOT, "assets", "courses", name + ".json"), encoding="utf-8") as f:
        return json.load(f)


class BrokenDescriptions(unittest.TestCase):
    def run_on(self, course):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "in")
            os.mkdir(src)
            with open(os.path.join(src, course.get("name", "course_99") + ".json"), "w") as f:
                json.dump(course, f)
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                rc = G.main(["--courses", src, "--out", os.path.join(tmp, "out")])
            return rc, err.getvalue()

    def test_each_fault_is_named(self):
        base = shipped("course_04")
        cases = [
            ("missing palette colour", lambda c: c["palette"].pop("glass"), "palette: missing colour 'glass'"),
            ("unknown kind", lambda c: c["rooms"][2]["items"].append({"kind": "laser", "z": 0}),
             "room 3, item 3: kind: 'laser'"),
            ("item outside its room", lambda c: c["rooms"][1]["items"][0].update(z=20), "room 2, item 1: stands at 20.00"),
            ("field left out", lambda c: c["rooms"][1]["items"].append({"kind": "bonus", "z": 0}),
             "room 2, item 4: missing field 'x'"),
            ("beat without a tempo", lambda c: c.update(on_beats=[{"kind": "pane", "beat": 8}]),
             "on_beats, item 1: beat: the course has no bpm"),
            ("bad frame", lambda c: c["shape"].update(frame="dome"), "shape.frame: unknown frame 'dome'"),
            ("falling speed curve", lambda c: c.update(curve=[[0, 0], [0.5, 0.1], [0.4, 0.2]]),
             "speed curve: point 2: times must rise"),
        ]
        for label, breaks, expected in cases:
            with self.subTest(label):
                c = copy.deepcopy(base)
                breaks(c)
                rc, err = self.run_on(c)
                self.assertEqual(rc, 1)
                self.assertIn("course_04.json: " + expected, err)

    def test_not_json(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "course_98.json"), "w") as f:
                f.write("{ rooms: ")
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                rc = G.main(["--courses", tmp, "--out", os.path.join(tmp, "out")])
            self.assertEqual(rc, 1)
            self.assertIn("course_98.json: not valid JSON", err.getvalue())


class Beats(unittest.TestCase):
    def test_a_thing_on_a_beat_stands_where_the_camera_is_then(self):
        c = shipped("course_05")
        scene = G.build(copy.deepcopy(c), "course_05.json")
        keys = G.curve_keys(c["curve"])
        rooms = {o["id"]: o["position"][2] for o in scene["objects"] if o.get("parent") == "rooms" and o["name"].startswith("Room")}
        track = G.travel(c["speed"], keys, 15.0 + 30.0 * (len(c["rooms"]) - 1) - 3.0, c["speed"])
        panes = [o for o in scene["objects"] if o.get("name") == "Pane" and o["id"].split("_")[1].startswith("pane")]
        self.assertTrue(panes)
        beat_panes = [it for it in c["on_beats"] if it["kind"] == "pane"]
        # Every pane on a beat: its world z is the rig's z at that beat's second.
        wanted = sorted(G.z_at_time(track, it["beat"] * 60.0 / c["bpm"]) for it in beat_panes)
        got = sorted(rooms[o["parent"]] + o["position"][2] for o in panes)
        self.assertEqual(len(got), len(wanted))
        for g, w in zip(got, wanted):
            self.assertAlmostEqual(g, w, places=2)

    def test_travel_matches_the_camera_over_a_curve(self):
        # Two segments of the curve, hand-summed: 0.1 per step plus the curve's extra.
        keys = G.curve_keys([[0, 0.0], [0.5, 0.1], [1, 0.1]])
        track = G.travel(0.1, keys, 10.0, 0.1)
        z, adv = 0.0, 0.1
        for step in range(1, 50):
            z += adv
            f = z / 10.0
            extra = 0.0 if not 0 < f < 1 else (0.2 * f if f < 0.5 else 0.1)
            adv = 0.1 + extra
            self.assertAlmostEqual(track[step], z, places=4)


class MenuFromBuildList(unittest.TestCase):
    LEVELS = ["course_tutorial"] + ["course_%02d" % n for n in range(1, 14)]

    def menu(self, levels):
        with open(os.path.join(ROOT, "assets", "scenes", "menu.json"), encoding="utf-8") as f:
            return G.menu_pages.build_menu(json.load(f), levels, os.path.join(ROOT, "assets", "courses"))

    def test_a_new_level_gets_a_page_a_button_a_dot_and_a_place_in_every_list(self):
        m = self.menu(self.LEVELS)
        by_id = {o["id"]: o for o in m["objects"]}
        page = by_id["page13"]
        self.assertEqual(page["template"], "level_page")
        self.assertEqual(page["overrides"]["record"]["PageRecord"]["StarsKey"], "course_13_stars")
        self.assertEqual(by_id["level13"]["overrides"]["level"]["BaseOpen"]["LevelsList"], 13)
        self.assertEqual(by_id["level13"]["name"], "Level13")
        for o in m["objects"]:
            for c in o.get("components", []):
                if c["type"] == "Base":
                    self.assertEqual(c["Rooms"][-1], "@page13", o["id"])
                    self.assertEqual(c["StarsRe"][-1], "course_13_stars", o["id"])
                if c["type"] == "BasisWay":
                    # Fourteen dots stay centred: the middle falls between the seventh and eighth.
                    self.assertEqual(c["PointPosition"][0], -c["PointPosition"][-1])
                    self.assertEqual(len(c["PointPosition"]), 14)
        self.assertEqual(sum(1 for o in m["objects"] if re.fullmatch(r"slot\d+", o["id"])), 14)

    def test_regenerating_is_stable_and_drops_a_removed_level(self):
        once = self.menu(self.LEVELS)
        again = G.menu_pages.build_menu(copy.deepcopy(once), self.LEVELS, os.path.join(ROOT, "assets", "courses"))
        self.assertEqual(G.menu_pages.dumps(once), G.menu_pages.dumps(again))
        fewer = G.menu_pages.build_menu(copy.deepcopy(once), self.LEVELS[:-1], os.path.join(ROOT, "assets", "courses"))
        self.assertNotIn("page13", [o["id"] for o in fewer["objects"]])
        self.assertNotIn("level13", [o["id"] for o in fewer["objects"]])

    def test_the_last_level_of_the_build_list_has_no_next(self):
        for levels, wanted in ((self.LEVELS[:-1], ""), (self.LEVELS, "course_13")):
            with self.subTest(last=levels[-1]):
                scene = G.build(shipped("course_12"), "course_12.json", levels)
                table = [o for o in scene["objects"] if o["id"] == "finish_ui"][0]
                self.assertEqual(table["overrides"]["fin_table"]["NextLevel"]["NameLevel"], wanted)
                self.assertEqual(table["overrides"]["fin_table"]["NextLevel"]["Level"], 13)

    def test_generating_one_new_course_also_relinks_the_one_before_and_the_menu(self):
        with tempfile.TemporaryDirectory() as tmp:
            courses, out = os.path.join(tmp, "courses"), os.path.join(tmp, "scenes")
            os.makedirs(courses)
            os.makedirs(out)
            for name in ("course_12", "course_13"):
                c = shipped("course_12")
                c["name"] = name
                with open(os.path.join(courses, name + ".json"), "w") as f:
                    json.dump(c, f)
            with open(os.path.join(out, "build.json"), "w") as f:
                json.dump({"scenes": ["menu"] + self.LEVELS}, f)
            with open(os.path.join(ROOT, "assets", "scenes", "menu.json"), encoding="utf-8") as src, \
                    open(os.path.join(out, "menu.json"), "w", encoding="utf-8") as dst:
                dst.write(src.read())
            self.assertEqual(G.main(["--courses", courses, "--out", out, "course_13"]), 0)
            with open(os.path.join(out, "course_12.json")) as f:
                table = [o for o in json.load(f)["objects"] if o["id"] == "finish_ui"][0]
            self.assertEqual(table["overrides"]["fin_table"]["NextLevel"]["NameLevel"], "course_13")
            with open(os.path.join(out, "menu.json"), encoding="utf-8") as f:
                self.assertIn("page13", [o["id"] for o in json.load(f)["objects"]])


if __name__ == "__main__":
    unittest.main()
