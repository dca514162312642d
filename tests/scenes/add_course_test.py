#!/usr/bin/env python3
"""Adds a course the way assets/README.md says, in a temporary copy of the assets, and checks
that the game takes it whole: it validates, the menu has its page, preview and lock, the course
before it leads to it, the autopilot finishes it with 3 stars, and every generator check holds.

  add_course_test.py SOURCE_DIR GENERATED_ASSETS_DIR SHARDRUN GEN_PICTURES
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

src, generated, shardrun, gen_pictures = sys.argv[1:5]
env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
failures = []


def run(*cmd):
    r = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        print("$ %s\n%s%s" % (" ".join(cmd), r.stdout, r.stderr), file=sys.stderr)
        sys.exit("failed: %s (exit %d)" % (os.path.basename(cmd[1] if cmd[0] == sys.executable else cmd[0]),
                                           r.returncode))
    return r.stdout


def expect(ok, what):
    if not ok:
        failures.append(what)


with tempfile.TemporaryDirectory(prefix="shardrun-add-course-") as tmp:
    game = os.path.join(tmp, "game")
    shutil.copytree(os.path.join(src, "assets"), game)
    # The build's own sounds; pictures are painted below, as the build would.
    shutil.copytree(os.path.join(generated, "sounds"), os.path.join(game, "sounds"))
    numbers = [int(m.group(1)) for f in os.listdir(os.path.join(game, "courses"))
               if (m := re.fullmatch(r"course_(\d+)\.json", f))]
    last, new = "course_%02d" % max(numbers), "course_%02d" % (max(numbers) + 1)

    # 1. Copy a description to the next number; its file name and "name" agree.
    with open(os.path.join(game, "courses", "course_04.json"), encoding="utf-8") as f:
        course = json.load(f)
    course["name"], course["title"] = new, "Tidepool Again"
    with open(os.path.join(game, "courses", new + ".json"), "w", encoding="utf-8") as f:
        json.dump(course, f, indent=1)
    # 2. The one command.
    run(sys.executable, os.path.join(src, "tools", "regenerate.py"), "--assets", game)
    # 3. The build paints every description's preview.
    previews = run(sys.executable, os.path.join(src, "tools", "gen_courses", "menu_pages.py"),
                   os.path.join(game, "courses")).split()
    os.makedirs(os.path.join(game, "pictures"))
    run(gen_pictures, os.path.join(game, "pictures"), *previews)
    # 4. Validate (a problem fails the run).
    run(shardrun, "--asset-dir", game, "validate", os.path.join(game, "scenes"))

    with open(os.path.join(game, "scenes", "build.json"), encoding="utf-8") as f:
        expect(new in json.load(f)["scenes"], "the build list names " + new)
    with open(os.path.join(game, "scenes", "menu.json"), encoding="utf-8") as f:
        menu = {o["id"]: o for o in json.load(f)["objects"]}
    n = int(new.split("_")[1])
    page, button = menu.get("page%d" % n), menu.get("level%d" % n)
    expect(page is not None and button is not None, "the menu has a page and a level button for " + new)
    if page and button:
        sprite = page["overrides"]["picture"]["Image"]["sprite"]
        expect(os.path.exists(os.path.join(game, sprite)), "its preview %s was painted" % sprite)
        expect(button["overrides"]["level"]["BaseOpen"]["LevelsListName"][-1] == new, "its button opens " + new)
    # Its lock: on a fresh store the new page's tile shows the locked picture and pressing it opens nothing.
    data = os.path.join(tmp, "data")
    report = json.loads(run(shardrun, "--asset-dir", game, "--headless", "--scene", "menu", "--data-dir", data,
                            "--seconds", "3", "--answer", "Ok", "--press", "Level%d@2" % n).splitlines()[-1])
    expect(report["scene"] == "menu", "a locked %s stays in the menu, got %s" % (new, report["scene"]))

    # The course before it now leads to it; the new one is the last.
    with open(os.path.join(game, "scenes", last + ".json"), encoding="utf-8") as f:
        table = [o for o in json.load(f)["objects"] if o["id"] == "finish_ui"][0]
    expect(table["overrides"]["fin_table"]["NextLevel"]["NameLevel"] == new, last + "'s next level is " + new)
    with open(os.path.join(game, "scenes", new + ".json"), encoding="utf-8") as f:
        table = [o for o in json.load(f)["objects"] if o["id"] == "finish_ui"][0]
    expect(table["overrides"]["fin_table"]["NextLevel"]["NameLevel"] == "", new + " has no next level")

    # 5. Play it.
    report = json.loads(run(shardrun, "--asset-dir", game, "--headless", "--scene", new, "--autopilot",
                            "--data-dir", os.path.join(tmp, "data2")).splitlines()[-1])
    expect(report["outcome"] == "finished" and report["stars"] == 3, "the autopilot finishes %s with 3 stars: %s"
           % (new, report))
    # Every generator check holds on the result.
    run(sys.executable, os.path.join(src, "tools", "regenerate.py"), "--assets", game, "--check")

for f in failures:
    print("FAILED: " + f, file=sys.stderr)
sys.exit(1 if failures else 0)
