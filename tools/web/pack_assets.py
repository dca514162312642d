#!/usr/bin/env python3
"""The page's copy of the hand-made assets: every JSON file written without its indentation
(the scenes are about 40 % white space, and all of it would download before the first frame),
everything else copied as it is. The same input gives the same bytes.

  pack_assets.py SOURCE_DIR OUTPUT_DIR
"""
import json
import os
import shutil
import sys


def main(src, dst):
    if os.path.isdir(dst):
        shutil.rmtree(dst)
    for root, dirs, files in os.walk(src):
        dirs.sort()
        out_dir = os.path.join(dst, os.path.relpath(root, src))
        os.makedirs(out_dir, exist_ok=True)
        for name in sorted(files):
            source, target = os.path.join(root, name), os.path.join(out_dir, name)
            if name.endswith(".json"):
                with open(source, encoding="utf-8") as f:
                    text = f.read()
                try:
                    value = json.loads(text)
                except ValueError:
                    # The game's own loader names what is wrong; the page gets the file unchanged.
                    shutil.copyfile(source, target)
                    continue
                with open(target, "w", encoding="utf-8") as f:
                    f.write(json.dumps(value, ensure_ascii=False, separators=(",", ":")))
            else:
                shutil.copyfile(source, target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pack_assets.py SOURCE_DIR OUTPUT_DIR")
    main(sys.argv[1], sys.argv[2])
