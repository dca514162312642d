"""The level menu's generated part: one page per level of the build list, from the shared piece
prefabs/level_page.json (a page and its level button), its page dot, and the lists that name the levels (`Rooms`, `StarsRe`,
`Levels`, `LevelsListName`, the dots' `PointPosition`).

Everything else in assets/scenes/menu.json is the menu's own and is kept as it is written; the
generator replaces only the objects and fields listed here, so running it twice changes nothing.
"""
import json
import os
import re

PIECE = "prefabs/level_page.json"
# Objects this module writes, by id; any other object in the menu is left alone.
OWNED = re.compile(r"^(page|level|slot)\d+(_(title|picture|stars|best|record|tap))?$")
DOT_STEP = 34        # units between page dots, centred under the pages
OFF_SCREEN = 2400    # where a page waits until the arrows slide it in


class MenuError(Exception):
    pass


def levels_of(build_path):
    """The levels of the build list in menu order: the tutorial first, then course_NN by number."""
    with open(build_path, encoding="utf-8") as f:
        scenes = json.load(f)["scenes"]
    numbered = sorted((s for s in scenes if re.fullmatch(r"course_\d+", s)), key=lambda s: int(s.split("_")[1]))
    return (["course_tutorial"] if "course_tutorial" in scenes else []) + numbered


def next_of(levels, name):
    """The level after `name` in the menu, or "" for the last one (no next button)."""
    at = levels.index(name) if name in levels else -1
    return levels[at + 1] if 0 <= at < len(levels) - 1 else ""


def title_of(name, courses_dir):
    path = os.path.join(courses_dir, name + ".json")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            t = json.load(f).get("title")
        if t:
            return t
    return "Tutorial" if name == "course_tutorial" else "Course %d" % int(name.split("_")[1])


def picture_of(name):
    return "pictures/level_%s.png" % name.split("_", 1)[1]


def page_entry(n, name, title):
    over = {"title": {"Text": {"text": "Level %d  \u2014  %s" % (n, title)}},
            "picture": {"Image": {"sprite": picture_of(name)}},
            "record": {"PageRecord": {"StarsKey": name + "_stars", "DistanceKey": name + "_best"}}}
    if n == 0:
        over["page"] = {"RectTransform": {"anchoredPosition": [0, 0, 0]}}
    return {"id": "page%d" % n, "template": "level_page", "name": "Page%d" % n, "parent": "pages", "overrides": over}


def level_button(n, levels):
    # An instance of its own under the page, so that it carries its level's name ("Level3"),
    # which tests and --press find it by.
    return {"id": "level%d" % n, "template": "level_button", "name": "Level%d" % n, "parent": "page%d" % n,
            "overrides": {"level": {"BaseOpen": {
                "LevelsList": n, "LevelsListName": list(levels), "MusicPlay": "@music", "Fon2": "@cover",
                "Fon2GO": "@cover", "Loading": "@loading", "LockedLine": "@page%d/best" % n}}}}


def dot_x(n, count):
    x = DOT_STEP * (n - (count - 1) / 2)
    return int(x) if x == int(x) else x


def dot(n, count):
    """A page dot and, under it, its tap area (taller than the dot, so a finger finds it), which
    turns the pages to its level."""
    x = dot_x(n, count)
    return [{"id": "slot%d" % n, "name": "Slot", "parent": "canvas", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0, 0], "anchorMax": [0.5, 0, 0], "pivot": [0.5, 0.5, 0],
         "anchoredPosition": [x, 114, 0], "width": 22, "height": 22,
         "portrait": True, "portraitPosition": [x, 180, 0], "portraitScale": 1.3},
        {"type": "Image", "color": [1, 1, 1, 0.45], "raycastTarget": False, "sprite": "pictures/dot.png"}]},
            {"id": "slot%d_tap" % n, "name": "SlotTap", "parent": "slot%d" % n, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5, 0], "anchorMax": [0.5, 0.5, 0], "pivot": [0.5, 0.5, 0],
         "anchoredPosition": [0, 0, 0], "width": 26, "height": 40},
        {"type": "Button", "target": "@canvas", "component": "Base", "operation": "GoTo", "argument": n}]}]


def build_menu(menu, levels, courses_dir):
    """`menu` with its generated part rewritten for `levels`. Pages go after the "pages" object,
    dots after the "medal" object, in level order."""
    if not levels:
        raise MenuError("the build list names no level")
    count = len(levels)
    kept = [o for o in menu["objects"] if not OWNED.match(o.get("id", ""))]
    ids = [o.get("id") for o in kept]
    for anchor in ("pages", "medal"):
        if anchor not in ids:
            raise MenuError("object %r: missing; the generated pages and dots are placed after it" % anchor)
    pages = []
    for n, name in enumerate(levels):
        pages += [page_entry(n, name, title_of(name, courses_dir)), level_button(n, levels)]
    objects = []
    for o in kept:
        objects.append(o)
        if o["id"] == "pages":
            objects += pages
        elif o["id"] == "medal":
            objects += [o for n in range(count) for o in dot(n, count)]
    rooms = ["@page%d" % n for n in range(count)]
    stars = [name + "_stars" for name in levels]
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "Base":
                c["Rooms"] = list(rooms)
                c["StarsRe"] = list(stars)
            elif c.get("type") == "BaseOpen" and c.get("ThisBase"):
                c["Levels"] = ["@level%d" % n for n in range(count)]
                c["OpenLevels"] = ["pictures/tile_open.png"] * count
                c["BlokLevels"] = ["pictures/tile_locked.png"] * count
            elif c.get("type") == "BasisWay":
                c["PointPosition"] = [dot_x(n, count) for n in range(count)]
    out = {}
    for k, v in menu.items():
        out[k] = v
        if k == "settings":
            out["uses"] = [PIECE]
    if "uses" not in out:
        out["uses"] = [PIECE]
    out["objects"] = objects
    return out


def dumps(v, width=100, ind=0):
    """JSON with arrays of plain values filled onto as few lines as fit in `width`, so a colour
    or an anchor takes one line and a scene stays readable at a glance."""
    pad = " " * (ind + 1)
    if isinstance(v, list) and v and all(not isinstance(x, (list, dict)) for x in v):
        one = json.dumps(v, ensure_ascii=False)
        if len(one) + ind <= width:
            return one
        lines, line = [], ""
        for x in v:
            s = json.dumps(x, ensure_ascii=False)
            if line and len(line) + len(s) + 2 + ind + 1 > width:
                lines.append(line + ",")
                line = ""
            line = line + ", " + s if line else s
        lines.append(line)
        return "[\n" + "\n".join(pad + ln for ln in lines) + "\n" + " " * ind + "]"
    if isinstance(v, list):
        if not v:
            return "[]"
        return "[\n" + ",\n".join(pad + dumps(x, width, ind + 1) for x in v) + "\n" + " " * ind + "]"
    if isinstance(v, dict):
        if not v:
            return "{}"
        return "{\n" + ",\n".join(pad + json.dumps(k, ensure_ascii=False) + ": " + dumps(x, width, ind + 1)
                                  for k, x in v.items()) + "\n" + " " * ind + "}"
    return json.dumps(v, ensure_ascii=False)


def preview_args(courses_dir):
    """gen_pictures' --preview arguments for every course description: the corridor in the
    course's wall, frame and floor colours, its panes and tap box alternating with the number
    as the hand-painted ones do."""
    def hexc(c):
        return "".join("%02X" % int(round(max(0.0, min(1.0, v)) * 255)) for v in c[:3])
    args = []
    for f in sorted(os.listdir(courses_dir)):
        m = re.fullmatch(r"course_(\d+)\.json", f)
        if not m:
            continue
        with open(os.path.join(courses_dir, f), encoding="utf-8") as fh:
            p = json.load(fh).get("palette", {})
        if not all(k in p for k in ("wall", "frame", "floor")):
            continue  # the course generator names the missing colour
        n = int(m.group(1))
        args += ["--preview", "level_" + m.group(1), hexc(p["wall"]), hexc(p["frame"]), hexc(p["floor"]),
                 str(3 + (n - 3) % 4), "1" if n % 2 == 0 else "0"]
    return args


if __name__ == "__main__":
    import sys
    # CMake asks for the previews to paint: one argument a line.
    print("\n".join(preview_args(sys.argv[1])))
