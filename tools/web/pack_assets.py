#!/usr/bin/env python3
"""The page's data in two parts: what the first menu frame needs, preloaded before the game
starts, and the rest (the courses' scenes, music, sounds and pictures), fetched after that frame
as one file. Every JSON file is written without its indentation (the scenes are about 40 % white
space). The same input gives the same bytes.

  pack_assets.py ASSETS GENERATED FIRST_DIR LATER_FILE STAMP

FIRST_DIR gets assets/ and generated-assets/ laid out as the game reads them, and
later-scenes.txt, the names of the scenes that come later, one a line. A file goes to
LATER_FILE when only scenes other than the start scene (build.json's "start") name it, directly
or through a file they name; whatever no scene names stays in the first part, so nothing read
outside a scene arrives late. LATER_FILE is a little-endian 32-bit length, that many bytes of
JSON listing [path, size] in the page's file system, then the files' bytes in that order.
STAMP is touched only when either output changed, so an unchanged build links nothing again.
"""
import json
import os
import struct
import sys

# The two folders the page mounts, as the game's asset roots.
MOUNTS = ("/assets", "/generated-assets")


def page_bytes(source):
    with open(source, "rb") as f:
        data = f.read()
    if not source.endswith(".json"):
        return data
    try:
        value = json.loads(data.decode("utf-8"))
    except ValueError:
        # The game's own loader names what is wrong; the page gets the file unchanged.
        return data
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def collect(roots):
    """Every file as (mount path, source path), in a fixed order; the first root wins a name."""
    files, seen = [], set()
    for mount, root in zip(MOUNTS, roots):
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in sorted(names):
                if name == "README.md":
                    continue
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if rel in seen:
                    continue
                seen.add(rel)
                files.append((mount + "/" + rel, os.path.join(folder, name), rel))
    return files


def named_paths(value, known):
    """The asset paths a JSON value names anywhere inside it."""
    if isinstance(value, str):
        return {value} if value in known else set()
    if isinstance(value, dict):
        value = list(value.values())
    if isinstance(value, list):
        out = set()
        for v in value:
            out |= named_paths(v, known)
        return out
    return set()


def reach(start, sources, known):
    """start and every path named from it, following the JSON files it names."""
    done, todo = set(), [start]
    while todo:
        rel = todo.pop()
        if rel in done:
            continue
        done.add(rel)
        if rel.endswith(".json"):
            try:
                with open(sources[rel], encoding="utf-8") as f:
                    value = json.load(f)
            except ValueError:
                continue
            todo.extend(named_paths(value, known) - done)
    return done


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return True


def main(assets, generated, first_dir, later_file, stamp):
    files = collect((assets, generated))
    sources = {rel: source for _, source, rel in files}
    known = set(sources)
    with open(os.path.join(assets, "scenes", "build.json"), encoding="utf-8") as f:
        start = json.load(f)["start"]
    scenes = sorted(r for r in known if r.startswith("scenes/") and r.endswith(".json") and r != "scenes/build.json")
    first = reach("scenes/%s.json" % start, sources, known)
    later = set()
    for scene in scenes:
        later |= reach(scene, sources, known)
    later -= first

    changed = False
    wanted = set()
    parts, index = [], []
    for mount, source, rel in files:
        data = page_bytes(source)
        if rel in later:
            index.append([mount, len(data)])
            parts.append(data)
        else:
            target = os.path.join(first_dir, mount.lstrip("/"))
            wanted.add(os.path.normpath(target))
            changed |= write_if_changed(target, data)
    # The scenes that come later, one name a line: the game takes them as on their way.
    names = sorted(os.path.basename(r)[:-5] for r in later if r in scenes)
    listing = os.path.join(first_dir, "later-scenes.txt")
    wanted.add(os.path.normpath(listing))
    changed |= write_if_changed(listing, "".join(n + "\n" for n in names).encode("utf-8"))
    # Files an older build put in the first part and that moved or went.
    for folder, _, names in os.walk(first_dir, topdown=False):
        for name in names:
            path = os.path.normpath(os.path.join(folder, name))
            if path not in wanted:
                os.remove(path)
                changed = True
        if not os.listdir(folder):
            os.rmdir(folder)
    head = json.dumps(index, separators=(",", ":")).encode("utf-8")
    changed |= write_if_changed(later_file, struct.pack("<I", len(head)) + head + b"".join(parts))
    if changed or not os.path.exists(stamp):
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("%d files first, %d later\n" % (len(wanted), len(index)))


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit("usage: pack_assets.py ASSETS GENERATED FIRST_DIR LATER_FILE STAMP")
    main(*sys.argv[1:])
