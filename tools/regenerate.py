#!/usr/bin/env python3
"""Regenerates every generated scene in one go, after adding or changing a course description:

  1. the build list (assets/scenes/build.json) gains every assets/courses/course_NN.json it lacks;
  2. the shell template's scenes (tools/shell_scenes/gen_shell_scenes.py);
  3. every course scene and the level menu's pages (tools/gen_courses/gen_courses.py), which
     follow the build list: a new course is the menu's last page and its predecessor's next level.

  regenerate.py [--assets DIR]          write
  regenerate.py [--assets DIR] --check  write nothing; fail if anything above is out of date
"""
import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no cache folders left beside the generators
sys.path.insert(0, os.path.join(HERE, "gen_courses"))
sys.path.insert(0, os.path.join(HERE, "shell_scenes"))
import gen_courses  # noqa: E402
import gen_shell_scenes  # noqa: E402


def missing_courses(assets):
    """Course descriptions the build list does not name yet, in number order."""
    with open(os.path.join(assets, "scenes", "build.json"), encoding="utf-8") as f:
        build = json.load(f)
    names = sorted((f[:-5] for f in os.listdir(os.path.join(assets, "courses"))
                    if re.fullmatch(r"course_\d+\.json", f)), key=lambda n: int(n.split("_")[1]))
    return build, [n for n in names if n not in build["scenes"]]


def main(argv):
    ap = argparse.ArgumentParser(description="Regenerates the build list, the shell scenes, the courses and the menu.")
    ap.add_argument("--assets", default=os.path.normpath(os.path.join(HERE, "..", "assets")))
    ap.add_argument("--check", action="store_true", help="fail if a generated file is out of date")
    a = ap.parse_args(argv)
    scenes = os.path.join(a.assets, "scenes")
    build, missing = missing_courses(a.assets)
    if a.check:
        for n in missing:
            print("%s: does not name %s; run tools/regenerate.py" % (os.path.join(scenes, "build.json"), n),
                  file=sys.stderr)
        rc = 1 if missing else 0
        rc |= gen_shell_scenes.main(["--out", scenes, "--check"])
        rc |= gen_courses.main(["--courses", os.path.join(a.assets, "courses"), "--out", scenes, "--check"])
        return rc
    if missing:
        build["scenes"] += missing
        with open(os.path.join(scenes, "build.json"), "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(build) + "\n")
        for n in missing:
            print("build list: added %s" % n)
    rc = gen_shell_scenes.main(["--out", scenes])
    return rc or gen_courses.main(["--courses", os.path.join(a.assets, "courses"), "--out", scenes])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
