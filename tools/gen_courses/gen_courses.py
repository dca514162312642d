#!/usr/bin/env python3
"""Course generator: turns a short course description (assets/courses/course_NN.json) into the
scene file the game loads (assets/scenes/course_NN.json). See assets/README.md for the format.

  gen_courses.py [--courses DIR] [--out DIR] [NAME ...]
  gen_courses.py --check     regenerate into a temp folder; fail if a shipped scene differs

It also rewrites the level menu's pages (assets/scenes/menu.json, see menu_pages.py) from the
build list, whose levels give every course its next level: a NAME regenerates the course
before it as well.

Output is deterministic (no clocks, no randomness), so the shipped scenes can be checked by
regenerating them and comparing bytes.
"""
import argparse
import filecmp
import json
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # no cache folder left beside the generator
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menu_pages  # noqa: E402

STEP = 0.02          # seconds per physics step; the scenes' fixedDeltaTime
ROOM_LEN = 30.0      # every room is this long; room k is centred at 15 + 30 (k - 1)
CAM_Y = 1.6          # eye height of the rig
GLASS = ["sounds/glass_1.ogg", "sounds/glass_2.ogg", "sounds/glass_3.ogg", "sounds/glass_4.ogg"]
GLASS_FLOAT = ["sounds/glass_float_1.ogg", "sounds/glass_float_2.ogg", "sounds/glass_float_3.ogg"]


class CourseError(Exception):
    pass


def rgba(c, a=1.0):
    c = list(c)
    return c if len(c) == 4 else c + [a]


def box(color, emission=None, shape="box"):
    m = {"type": "MeshRenderer", "shape": shape, "color": rgba(color)}
    if emission is not None:
        m["emission"] = rgba(emission)
    return m


def collider(size=(1, 1, 1), trigger=None):
    c = {"type": "BoxCollider", "size": list(size)}
    if trigger is not None:
        c["isTrigger"] = trigger
    return c


def body(kinematic=True, gravity=False, **extra):
    b = {"type": "Rigidbody", "isKinematic": kinematic, "mass": 1.0, "useGravity": gravity}
    b.update(extra)
    return b


def obj(oid, name, parent=None, position=None, scale=None, components=(), **extra):
    o = {"id": oid, "name": name}
    for k in ("tag", "active"):
        v = extra.pop(k, None)
        if v is not None:
            o[k] = v
    if parent:
        o["parent"] = parent
    if position is not None:
        o["position"] = [round(v, 4) for v in position]
    if "rotation" in extra:
        o["rotation"] = extra.pop("rotation")
    if scale is not None:
        o["scale"] = list(scale)
    o["components"] = list(components)
    if extra:
        raise CourseError("internal: unknown object keys %s" % sorted(extra))
    return o


def flare(oid, parent, position, color, brightness=1.3, active=False):
    return obj(oid, "Flash", parent, position, active=active, components=[
        {"type": "LensFlare", "brightness": brightness, "color": rgba(color)},
        {"type": "FireFlareControl"}])


def sparks(oid, parent, position, color, rate=20.0, active=False, speed=0.6):
    return obj(oid, "Burst", parent, position, active=active, components=[{
        "type": "ParticleSystem", "startSpeed": speed, "startSize": 0.08, "startLifetime": 0.9,
        "emissionRate": rate, "burst": 0, "maxParticles": 200, "startColor": rgba(color),
        "gravityModifier": 0.1, "playOnAwake": True, "looping": True, "shapeAngle": 80.0}])


def glow(c, k=0.8):
    return [round(v * k, 3) for v in c[:3]] + [1]


# ---------------------------------------------------------------------------------------------
# The speed curve and the beat clock.

def curve_keys(points):
    """Keys of a piecewise-linear speed curve: each key's tangents follow its segments."""
    if len(points) < 2:
        raise CourseError("speed curve: needs at least two points")
    keys = []
    for i, (t, v) in enumerate(points):
        if i and t <= points[i - 1][0]:
            raise CourseError("speed curve: point %d: times must rise" % i)
        inc = (v - points[i - 1][1]) / (t - points[i - 1][0]) if i else 0.0
        outc = (points[i + 1][1] - v) / (points[i + 1][0] - t) if i + 1 < len(points) else 0.0
        if i == 0:
            inc = outc
        if i + 1 == len(points):
            outc = inc
        keys.append([t, v, round(inc, 6), round(outc, 6)])
    return keys


def curve_eval(keys, t):
    if t <= keys[0][0]:
        return keys[0][1]
    if t >= keys[-1][0]:
        return keys[-1][1]
    for a, b in zip(keys, keys[1:]):
        if t < b[0]:
            dt = b[0] - a[0]
            s = (t - a[0]) / dt
            s2, s3 = s * s, s * s * s
            return ((2 * s3 - 3 * s2 + 1) * a[1] + (s3 - 2 * s2 + s) * dt * a[3] +
                    (-2 * s3 + 3 * s2) * b[1] + (s3 - s2) * dt * b[2])
    return keys[-1][1]


def travel(speed, keys, end, start_speed):
    """Rig z after every physics step, as the camera's own travel computes it."""
    z, adv, out = 0.0, start_speed, [0.0]
    while z < end + 40.0 and len(out) < 100000:
        z += adv
        frac = z / end
        adv = speed + curve_eval(keys, frac if 0.0 < frac < 1.0 else 0.0)
        out.append(z)
    return out


def z_at_time(track, seconds):
    n = seconds / STEP
    i = int(n)
    if i + 1 >= len(track):
        raise CourseError("beat at %.2f s falls after the end of the course" % seconds)
    return track[i] + (track[i + 1] - track[i]) * (n - i)


# ---------------------------------------------------------------------------------------------
# Rooms.

def room_shell(c, k, n_rooms):
    look, shape = c["palette"], c["shape"]
    rid = "room%d" % k
    w, h = shape["width"], shape["height"]
    length = ROOM_LEN
    alt = (k % 2 == 0)
    wall = look["wall_alt"] if alt and "wall_alt" in look else look["wall"]
    # Rooms past the second wait, inactive, until the room before them streams them in.
    out = [obj(rid, "Room%d" % k, "rooms", [0, 0, 15.0 + ROOM_LEN * (k - 1)],
               active=False if k > 2 else None)]
    out.append(obj(rid + "_floor", "Floor", rid, [0, -0.1, 0], [w, 0.2, length],
                   [box(look["floor"]), collider(trigger=False)]))
    out.append(obj(rid + "_ceiling", "Ceiling", rid, [0, h + 0.1, 0], [w, 0.2, length],
                   [box(look["ceiling"])]))
    for side, sx in (("l", -1), ("r", 1)):
        out.append(obj("%s_wall_%s" % (rid, side), "Wall", rid, [sx * (w / 2 + 0.1), h / 2, 0],
                       [0.2, h, length], [box(wall), collider(trigger=False)]))
        out.append(obj("%s_skirt_%s" % (rid, side), "Skirting", rid, [sx * (w / 2 - 0.06), 0.12, 0],
                       [0.12, 0.24, length], [box(look["trim"])]))
    lamp = look["lamp"]
    if shape["lamps"] == "row":
        for i, z in enumerate((-10, 0, 10)):
            out.append(obj("%s_lamp_%d" % (rid, i), "Lamp", rid, [0, h - 0.03, z], [1.6, 0.06, 0.5],
                           [box([1, 1, 1], lamp)]))
    elif shape["lamps"] == "sides":
        for i, z in enumerate((-10, 0, 10)):
            for side, sx in (("l", -1), ("r", 1)):
                out.append(obj("%s_lamp_%d%s" % (rid, i, side), "Lamp", rid,
                               [sx * (w / 2 - 0.05), h * 0.72, z], [0.08, 0.3, 2.4],
                               [box([1, 1, 1], lamp)]))
    elif shape["lamps"] == "strip":
        out.append(obj(rid + "_lamp_0", "Lamp", rid, [0, h - 0.03, 0], [0.3, 0.05, length - 2],
                       [box([1, 1, 1], lamp)]))
    if look.get("stripe"):
        for i in range(6):
            out.append(obj("%s_stripe_%d" % (rid, i), "Stripe", rid, [0, 0.01, -12.5 + 5 * i],
                           [0.12, 0.02, 2.2], [box(look["stripe"], look["stripe"][:3] + [0.35])]))
    frame = shape["frame"]
    fc = look["frame"]
    if frame == "pillars":
        gap = 3.6
        pw = (w - gap) / 2
        for side, sx in (("l", -1), ("r", 1)):
            out.append(obj("%s_pillar_%s" % (rid, side), "Pillar", rid, [sx * (gap / 2 + pw / 2), h / 2, -14.7],
                           [pw, h, 0.5], [box(fc)]))
        out.append(obj(rid + "_lintel", "Lintel", rid, [0, h - 0.6, -14.7], [gap, 1.2, 0.5], [box(fc)]))
    elif frame == "ribs":
        for i, z in enumerate((-14.5, -7.5, 0.0, 7.5)):
            for side, sx in (("l", -1), ("r", 1)):
                out.append(obj("%s_rib_%d%s" % (rid, i, side), "Rib", rid, [sx * (w / 2 - 0.2), h / 2, z],
                               [0.4, h, 0.4], [box(fc)]))
            out.append(obj("%s_rib_%dt" % (rid, i), "Rib", rid, [0, h - 0.2, z], [w, 0.4, 0.4], [box(fc)]))
    elif frame == "arch":
        # Thin steps: a block the size of a prop would look worth a tap.
        steps = 5
        for i in range(steps):
            y = h - 0.25 - i * 0.35
            inset = 1.0 - i * 0.2
            for side, sx in (("l", -1), ("r", 1)):
                out.append(obj("%s_arch_%d%s" % (rid, i, side), "Arch", rid,
                               [sx * (w / 2 - inset / 2), y, -14.7], [inset, 0.36, 0.25], [box(fc)]))
        for side, sx in (("l", -1), ("r", 1)):
            out.append(obj("%s_jamb_%s" % (rid, side), "Jamb", rid, [sx * (w / 2 - 0.3), h / 2 - 0.9, -14.7],
                           [0.6, h - 1.8, 0.5], [box(fc)]))
    elif frame != "none":
        raise CourseError("shape.frame: unknown frame %r (pillars, ribs, arch, none)" % frame)
    if k >= 2:
        last = k == n_rooms
        out.append(obj(rid + "_switch", "switch", rid, [0, h / 2, -13.0], components=[
            collider([w, h, 1.0], True),
            {"type": "DestroyRoom", "ThisRoom": "@room%d" % (k - 1),
             "NextRoom": None if last else "@room%d" % (k + 1), "Last": last}]))
    return out


# ---------------------------------------------------------------------------------------------
# What stands in a room. Every builder takes (course, id prefix, room id, item, local z) and
# returns its objects.

def need(item, key, where, default=None):
    if key in item:
        return item[key]
    if default is not None:
        return default
    raise CourseError("%s: missing field %r" % (where, key))


def pane_body(c, oid, parent, pos, size, add=None, after=None, small=False):
    return obj(oid, "Pane", parent, pos, [size, size, 1], tag="Badly", components=[
        {"type": "AudioSource", "volume": 0.9}, body(), collider(trigger=False),
        {"type": "MeshRenderer", "shape": "pane", "color": rgba(c["palette"]["glass"]), "glass": True},
        {"type": "Crash", "PrefabShards": "#pane_broken_small" if small else "#pane_broken",
         "AudioSound": GLASS, "AudioSoundNoGravity": GLASS_FLOAT,
         "Add": add, "Effect_to": None, "Effect_after": after}])


def make_pane(c, oid, parent, it, z, where):
    x, y = it.get("x", 0.0), it.get("y", CAM_Y)
    out = []
    after = None
    if it.get("flare"):
        after = "@%s_flash" % oid
        out.append(flare(oid + "_flash", parent, [x, y, z], c["palette"]["flare"]))
    out.append(pane_body(c, oid, parent, [x, y, z], it.get("size", 2.4), after=after))
    return out


def make_bonus(c, oid, parent, it, z, where):
    x, y = need(it, "x", where), it.get("y", 2.4)
    return [
        obj(oid + "_reserve", "ReservePickup", parent, [x, y, z], active=False, components=[
            {"type": "AddReserved", "ThisAdd": it.get("add", 25), "Cam_Object": "@rig"},
            {"type": "AudioSource", "clip": "sounds/pickup.wav", "playOnAwake": True, "volume": 0.9},
            {"type": "ParticleSystem", "startSpeed": 3.0, "startSize": 0.12, "startLifetime": 0.8,
             "emissionRate": 0.0, "burst": 40, "maxParticles": 60, "startColor": [0.45, 1.0, 0.55, 1],
             "gravityModifier": 0.2, "playOnAwake": True, "looping": False, "shapeAngle": 80.0}]),
        pane_body(c, oid, parent, [x, y, z], 1.4, add="@%s_reserve" % oid, small=True)]


def make_crate(c, oid, parent, it, z, where):
    x, y = it.get("x", 0.0), it.get("y", CAM_Y)
    s = it.get("size", 1.2)
    metal = it.get("metal", False)
    col = [0.55, 0.6, 0.66] if metal else c["palette"].get("crate", [0.62, 0.42, 0.22])
    shards = {"type": "ShardSet", "Size": [s, s, s], "Pieces": 6, "Seed": 3 + len(oid),
              "Tint": rgba([v * 0.93 for v in col]), "Glass": False, "Mass": 3.0, "Scatter": 1.2,
              "Push": 1.0, "Spin": 2.0, "ShardLayer": 2, "BehindDistance": 3.0, "FallDistance": 25.0}
    return [
        obj(oid + "_broken", "CrateChunks", parent, [x, y, z], active=False, components=[shards]),
        obj(oid, "Crate", parent, [x, y, z], [s, s, s], tag="Badly", components=[
            {"type": "AudioSource", "volume": 1.0}, body(), collider(trigger=False), box(col),
            {"type": "CrashBox", "ExplosionNoCollider": True, "NoRotationRandom": False,
             "PrefabShards": "@%s_broken" % oid, "AudioSound": ["sounds/box_break.wav"],
             "AudioSoundNoGravity": ["sounds/box_break.wav"]}])]


def make_floater(c, oid, parent, it, z, where):
    x, y = it.get("x", 0.0), it.get("y", 1.5)
    col = c["palette"]["accent"]
    return [obj(oid, "Floater", parent, [x, y, z], [0.9, 0.9, 0.9], tag="Badly", components=[
        {"type": "AudioSource", "volume": 0.9}, body(angularDrag=0.2), collider(), box(col, glow(col)),
        {"type": "NonGravity", "ForceAdd": True, "ForceVel": [0, 0.12, 0], "ForceRot": [0.2, 0.4, 0.1],
         "Sound": "sounds/whoosh.wav", "ForceVelDoing": [5.0 if x <= 0 else -5.0, 1.5, 3.0],
         "ForceRotDoing": [1.0, 2.0, 0.5]}])]


def make_shrink(c, oid, parent, it, z, where):
    x, y = it.get("x", 0.0), it.get("y", CAM_Y)
    col = [0.5, 0.3, 0.8]
    return [
        obj(oid, "ShrinkBox", parent, [x, y, z], tag="Badly", components=[
            {"type": "AudioSource", "volume": 0.9}, body(gravity=True), collider(), box(col, glow(col, 0.9)),
            {"type": "ScaleBox", "Glow": "@%s_glow" % oid, "ScaleEnd": [0.12, 0.12, 0.12],
             "speedScale": 0.02, "speedParticle": 0.03, "AddForce": [6.0, 2.5, 4.0],
             "AddRotation": [2.0, 3.0, 1.0], "Sound": "sounds/whoosh.wav"}]),
        sparks(oid + "_glow", oid, [0, 0, 0], [0.8, 0.6, 1.0], rate=30.0, active=None, speed=1.2)]


def make_door(c, oid, parent, it, z, where):
    bx, bz = need(it, "button_x", where), it.get("button_z", -5.0)
    col = c["palette"]["frame"]
    hinge = obj(oid + "_hinge", "DoorHinge", parent, [-1.5, 0.3, z], components=[
        {"type": "Animation", "clips": ["anim/door_open.json"], "playAutomatically": False}])
    return [hinge,
            obj(oid, "Door", oid + "_hinge", [1.5, 1.3, 0], [3.0, 2.6, 0.15], tag="Badly", components=[
                body(), collider(), box(c["palette"].get("door", [0.45, 0.5, 0.58]))]),
            obj(oid + "_frame_top", "DoorFrame", parent, [0, 3.1, z], [3.4, 0.2, 0.3], [box(col)]),
            # The bob clip sets local positions, so the button bobs inside a holder that places it.
            obj(oid + "_button_holder", "DoorButtonHolder", parent, [bx, it.get("button_y", 1.5), z + bz]),
            obj(oid + "_button", "DoorButton", oid + "_button_holder", [0, 0, 0], [0.5, 0.5, 0.5],
                components=[{"type": "AudioSource", "volume": 0.9}, collider(),
                            box([0.4, 0.9, 0.3], [0.48, 0.8, 0.24], "sphere"),
                            {"type": "Animation", "clips": ["anim/bob.json"], "defaultClip": "bob",
                             "playAutomatically": True},
                            {"type": "AnimSettings", "AnimNew": True, "AnimPlay": "anim/door_open.json",
                             "ObjParent": "@%s_hinge" % oid, "Sound": "sounds/whoosh.wav"}])]


def make_fence(c, oid, parent, it, z, where):
    mx, my, mz = need(it, "mine_x", where), it.get("mine_y", 3.4), it.get("mine_z", -1.0)
    out = [obj(oid, "LaserFence", parent, [0, CAM_Y, z], [3.6, 3.2, 0.1], tag="Badly",
               components=[collider()])]
    for i in range(6):
        out.append(obj("%s_%d" % (oid, i), "LaserBeam", oid, [0, -0.375 + i * 0.15625, 0], [1.0, 0.02, 0.5],
                       [box([1.0, 0.15, 0.1])]))
    col = [0.8, 0.3, 0.1]
    out.append(obj(oid + "_mine", "Mine", parent, [mx, my, z + mz], [0.6, 0.6, 0.6], components=[
        {"type": "AudioSource", "volume": 1.0}, body(gravity=True), collider(), box(col, [0.8, 0.44, 0.12], "sphere"),
        {"type": "Animation", "clips": ["anim/spin.json"], "defaultClip": "spin", "playAutomatically": True},
        {"type": "ForceExplosion", "Explosion": "@%s_blast" % oid, "Effector": "@" + oid,
         "AudioList": "sounds/box_break.wav"}]))
    out.append(obj(oid + "_blast", "Blast", parent, [mx, my, z + mz], active=False, components=[
        {"type": "ParticleSystem", "startSpeed": 4.0, "startSize": 0.14, "startLifetime": 0.7, "emissionRate": 0.0,
         "burst": 60, "maxParticles": 80, "startColor": [1.0, 0.6, 0.2, 1], "gravityModifier": 0.0,
         "playOnAwake": True, "looping": False, "shapeAngle": 90.0},
        {"type": "LensFlare", "brightness": 1.6, "color": [1.0, 0.6, 0.3, 1]}, {"type": "FireFlareControl"}]))
    return out


def make_push(c, oid, parent, it, z, where):
    # No idle RotationAdd: it turns per drawn frame, so a streamed-in room would play
    # differently at another frame rate. The spinning ring under it turns on physics steps.
    x = need(it, "x", where)
    col = [0.9, 0.3, 0.3]
    return [
        obj(oid + "_ring", "LaunchRing", parent, [x, 0.35, z], [0.6, 0.1, 0.6], [
            box(c["palette"]["trim"]),
            {"type": "Animation", "clips": ["anim/spin.json"], "defaultClip": "spin",
             "updateMode": "animatePhysics", "playAutomatically": True}]),
        obj(oid, "PushBody", parent, [x, 0.9, z], [0.6, 0.6, 0.6], tag="Badly", components=[
            {"type": "AudioSource", "volume": 1.0}, body(gravity=True, continuous=True), collider(),
            box(col, [0.8, 0.24, 0.2], "sphere"),
            {"type": "Force", "ConParent": "@%s_ring" % oid, "ForceAdd": True,
             "ForceVel": [-7.0 if x <= 0 else 7.0, 0.8, 1.5], "ForceRot": [0.0, 6.0, 2.0], "ExplosionAdd": True,
             "Explosion": "@%s_flash" % oid, "FxAdd": True, "Fx": "@%s_glow" % oid,
             "AudioList": ["sounds/box_break.wav", "sounds/push.wav"], "OncePlay": 1}]),
        sparks(oid + "_glow", oid, [0, 0, 0], [1.0, 0.4, 0.3]),
        flare(oid + "_flash", oid, [0, 0, 0], [1.0, 0.5, 0.4], 1.4)]


def make_bumper(c, oid, parent, it, z, where):
    side = 1 if it.get("side", "right") == "right" else -1
    w = c["shape"]["width"]
    return [
        obj(oid + "_bracket", "BumperBracket", parent, [side * (w / 2 - 0.1), 2.5, z], [0.2, 0.6, 0.6],
            [box(c["palette"]["trim"])]),
        obj(oid, "Bumper", parent, [side * (w / 2 - 0.8), 2.5, z], [0.9, 0.9, 0.9], components=[
            {"type": "AudioSource", "volume": 1.0}, body(gravity=True), collider(),
            box([0.55, 0.6, 0.7], None, "sphere"),
            {"type": "Force", "BlocCollision": True, "ConParent": "@%s_bracket" % oid, "ForceAdd": True,
             "ForceVel": [-side * 1.0, 2.0, 7.0], "ForceRot": [3.0, 0.0, 2.0], "ExplosionAdd": True,
             "Explosion": "@%s_flash" % oid, "AudioList": ["sounds/box_break.wav", "sounds/push.wav"],
             "OncePlay": 1}]),
        flare(oid + "_flash", oid, [0, 0, 0], [0.7, 0.8, 1.0], 1.2)]


def make_rope(c, oid, parent, it, z, where):
    x = need(it, "x", where)
    h = c["shape"]["height"]
    pts = ["@%s_p%d" % (oid, i) for i in range(11)]
    col = c["palette"]["accent"]
    out = [obj(oid + "_anchor", "RopeAnchor", parent, [x, h - 0.1, z]),
           obj(oid + "_anchor_plate", "RopeAnchorPlate", oid + "_anchor", [0, 0, 0], [0.4, 0.15, 0.4],
               [box(c["palette"]["trim"])]),
           obj(oid + "_line", "Rope", parent, [0, 0, 0], active=False, components=[
               {"type": "LineRenderer", "width": 0.05, "color": [0.35, 0.25, 0.15, 1]}])]
    for i in range(11):
        out.append(obj("%s_p%d" % (oid, i), "RopePoint", parent, [x, h - 1.7, z]))
    out.append(obj(oid + "_weight", "RopeWeight", oid + "_anchor", [0, -2.6, -0.4], [0.6, 0.6, 0.6], components=[
        {"type": "AudioSource", "volume": 0.9}, body(kinematic=False, gravity=True, angularDrag=0.5), collider(),
        box(col, glow(col, 0.75), "sphere"),
        {"type": "RopeSett", "Rope": "@%s_line" % oid, "LineRope": "@%s_line" % oid, "ArrayPoint": pts,
         "AddForce": [0, 0, 3.0], "Sound": "sounds/rope.wav", "OneForce": False},
        {"type": "RopeLink", "Anchor": "@%s_anchor" % oid, "Length": 2.65, "Points": pts}]))
    return out


def make_prop(c, oid, parent, it, z, where):
    """A turning or rocking prop by the wall: scenery the eye follows, not an obstacle."""
    x = need(it, "x", where)
    clip = it.get("clip", "spin")
    if clip not in ("spin", "swing", "bob"):
        raise CourseError("%s: clip: %r is not spin, swing or bob" % (where, clip))
    col = c["palette"]["accent"]
    # Clips set local values: the holder places the prop, the pivot inside it moves.
    return [obj(oid + "_holder", "PropHolder", parent, [x, it.get("y", 2.2), z]),
            obj(oid + "_pivot", "PropPivot", oid + "_holder", [0, 0, 0], components=[
                {"type": "Animation", "clips": ["anim/%s.json" % clip], "defaultClip": clip,
                 "updateMode": "animatePhysics", "playAutomatically": True}]),
            obj(oid, "Prop", oid + "_pivot", [0, 0, 0], [0.25, 1.4, 0.25], [box(col, glow(col, 0.5))])]


def make_roll(c, oid, parent, it, z, where):
    return [obj(oid, "roll", parent, [0, c["shape"]["height"] / 2, z], components=[
        collider([c["shape"]["width"], c["shape"]["height"], 1.0], True),
        {"type": "TriggerOther", "ThisRotation": True, "Cam": "@rig", "Angle": it.get("angle", 360),
         "AngleSpeed": it.get("speed", 4.0), "Sound": "sounds/roll.ogg"}])]


BUILDERS = {"pane": make_pane, "bonus": make_bonus, "crate": make_crate, "floater": make_floater,
            "shrink": make_shrink, "door": make_door, "fence": make_fence, "push": make_push,
            "bumper": make_bumper, "rope": make_rope, "prop": make_prop, "roll": make_roll}


# ---------------------------------------------------------------------------------------------
# The fixed parts of every course: rig, light, gravity, music, HUD pieces, start panel, curtains.

def rig(c, max_distance):
    name = c["name"]
    fog = c["fog"]
    return obj("rig", "CameraRig", None, [0, CAM_Y, 0], tag="Camera", components=[
        {"type": "Camera", "fieldOfView": 64.0, "nearClip": 0.1, "farClip": 90.0,
         "background": rgba(fog["color"]), "fogStart": fog["start"], "fogEnd": fog["end"]},
        body(), collider([0.7, 0.7, 0.7], True), {"type": "AudioSource", "volume": 1.0},
        {"type": "SystemKilling", "WayPercent": "@hud/hud_percent", "MaxDistance": max_distance,
         "LineReserve": "@hud/hud_bar_fill", "Convertation": round(c["reserve_distance"] / 100.0, 4),
         "CircleStats": "@hud/hud_ring", "BadlyPointGO": "@hud/hud_warning", "BadlyFonGO": "@gameover_ui/go_back",
         "PauseGO": "@hud/hud_pause", "TapResetGO": "@gameover_ui/go_reset", "TextResetGO": "@gameover_ui/go_reset_text",
         "FonScorGO": "@gameover_ui/go_score_back", "TextScorGO": "@gameover_ui/go_score",
         "Sound_GameOver": "sounds/game_over.ogg", "NoCollision": "@gameover_ui/go_blocker",
         "AssembleName": name + "_best", "Music": "@music", "Lessons": None,
         "ReasonText": "@gameover_ui/go_reason", "TipText": "@gameover_ui/go_tip",
         "ChangeText": "@hud/hud_bar_label"},
        {"type": "CamAnim", "speed": c["speed"], "DoubleSpeed": c["speed"], "Go": False,
         "AnimSpeed": {"keys": c["_keys"]}},
        {"type": "Badly", "RedFonGO": "@hud/hud_red", "SoundBadly": "sounds/hit.wav"},
        {"type": "Stars", "Med": "@finish_ui/fin_medal", "Stars0": "pictures/medal_0.png",
         "Stars1": "pictures/medal_1.png", "Stars2": "pictures/medal_2.png", "Stars3": "pictures/medal_3.png",
         "Hits": c.get("hits", 5), "ReitStars": name + "_stars", "SoundStar": "sounds/click_toggle.wav"}])


def pause_game(name, **extra):
    p = {"type": "PauseGame", "Cam": "@rig", "TableRT": "@pause_ui/pause_table_image",
         "TableAll": "@pause_ui/pause_table", "PauseRT": "@hud/hud_pause", "ReloadFon1GO": "@curtain1",
         "ReloadFon2GO": "@curtain2", "NameLevel": name, "PauseLoad": "sounds/click.wav",
         "ColliderNoTap": "@pause_ui/pause_blocker", "Music": "@music", "Vol": 0.85}
    p.update(extra)
    return p


def rect(pos=(0, 0), size=(0, 0), fill=False):
    a = [0, 0, 0] if fill else [0.5, 0.5, 0]
    return {"type": "RectTransform", "anchorMin": a, "anchorMax": [1, 1, 0] if fill else a,
            "pivot": [0.5, 0.5, 0], "anchoredPosition": [pos[0], pos[1], 0], "width": size[0], "height": size[1]}


def label(oid, parent, text):
    return obj(oid, "Label", parent, components=[rect(fill=True), {
        "type": "Text", "text": text, "fontSize": 28, "alignment": 1, "color": [1, 1, 1, 1]}])


def hud_instances(name, level, next_name):
    full = {"Cam": "@rig", "TableRT": "@pause_ui/pause_table_image", "TableAll": "@pause_ui/pause_table",
            "PauseRT": "@hud/hud_pause", "ReloadFon1GO": "@curtain1", "ReloadFon2GO": "@curtain2",
            "NameLevel": name, "ColliderNoTap": "@pause_ui/pause_blocker", "Music": "@music"}
    short = {k: full[k] for k in ("Cam", "PauseRT", "ReloadFon1GO", "ReloadFon2GO", "NameLevel", "Music")}
    hud_pause = {k: v for k, v in full.items() if k != "PauseRT"}
    # The menu buttons keep the piece's own scene name ("menu"); only the reload roles name this course.
    to_menu = {k: v for k, v in full.items() if k != "NameLevel"}
    short_menu = {k: v for k, v in short.items() if k != "NameLevel"}
    best = {"RunBest": {"AssembleName": name + "_best"}}
    finish = {"fin_reload": {"PauseGame": dict(full)},
              "fin_rate": {"Button": {"target": "@gravity"}},
              "finish_ui": dict(best),
              "fin_table": {"NextLevel": {"Level": level + 1, "NameLevel": next_name}},
              "fin_menu": {"PauseGame": dict(to_menu)},
              "fin_next": {"PauseGame": dict(to_menu)}}
    return [
        {"id": "hud", "template": "hud", "overrides": {"hud_pause": {"PauseGame": hud_pause},
                                                       "open_cover": {"OpenWorld": {"Music": "@music"}}}},
        {"id": "pause_ui", "template": "pause_ui", "overrides": {"pause_continue": {"PauseGame": dict(short)},
                                                                 "pause_reload": {"PauseGame": dict(short)},
                                                                 "pause_menu": {"PauseGame": dict(short_menu)},
                                                                 "pause_ui": {"BackKey": {"PauseButton": "@hud/hud_pause"}}}},
        {"id": "gameover_ui", "template": "gameover_ui", "overrides": {"go_reset": {"PauseGame": dict(full)},
                                                                       "go_menu": {"PauseGame": dict(to_menu)},
                                                                       "gameover_ui": dict(best)}},
        {"id": "finish_ui", "template": "finish_ui", "overrides": finish}]


def record_marker():
    # Marks the best distance in the course once the player has a best but has not finished it.
    return [obj("record", "RecordMarker", "rooms", [0, 0, 0],
                components=[{"type": "RecordUse", "FinishObj": "@course_finish", "Sprite": "@record_sprite"}]),
            obj("record_sprite", "RecordLine", "record", [0, 0.03, 0], [7.6, 0.05, 0.35], active=False,
                components=[{"type": "MeshRenderer", "shape": "box", "color": [1, 0.8, 0.25, 1],
                             "emission": [1, 0.7, 0.2, 1]}])]


def ads_manager():
    # The ads manager on a root object of its own, so it can be the first one when a course is
    # started by name; a later copy deletes itself.
    ids = {"admobInterstitalId": "ca-app-pub-0000000000000000/0000000001", "vistroAdId": "0000001",
           "facebookInterstitialId": "000000000000001_000000000000002", "adColonyAppId": "app0000000000000000001",
           "adColonyVideoZoneId": "vz0000000000000000001", "adColonyRewardedZoneId": "vz0000000000000000002"}
    return obj("ads_manager", "AdsManager", components=[{
        "type": "AdsManagerHandler", "appleStoreAppId": "0000000000", "androidAdIds": dict(ids),
        "androidRelease": "NorvaneStudios", "iOSAdIds": dict(ids), "iOSRelease": "NorvaneStudios",
        "adsPriorities": [{"firstPriority": "Facebook", "secondPriority": "Admob", "thirdPriority": "Chartboost"},
                          {"firstPriority": "Admob", "secondPriority": "AdColony", "thirdPriority": "Vistro"},
                          {"firstPriority": "Vistro", "secondPriority": "Admob", "thirdPriority": "AdColony"}],
        "enableTestingMode": False,
        # A newcomer is not met by ads: none in the tutorial, none before a first finished
        # course (the tutorial's finish sets the progress to 1), and then one per 90 s at most.
        "minInterstitialInterval": 90.0, "noInterstitialScenes": ["course_tutorial"],
        "interstitialFromProgress": 1}])


def start_panel(name):
    def button(oid, y, text, **extra):
        return [obj(oid, "Start" + text.title().replace(" ", ""), "sp_table", active=False, components=[
            rect((0, y), (384, 96)),
            {"type": "Image", "color": [1, 1, 1, 0.0], "raycastTarget": True, "sprite": "pictures/button.png"},
            {"type": "Button", "target": "@" + oid, "component": "PauseGame", "operation": "Tap"},
            {"type": "AudioSource", "volume": 0.8}, pause_game(name, **extra)]),
            label(oid + "_label", oid, text)]
    out = [obj("start_ui", "StartUI", components=[{"type": "Canvas", "sortOrder": 6, "referenceSize": [1280, 720, 0]}]),
           obj("start_panel", "StartPanel", components=[{
               "type": "StartPanel", "Table": "@sp_table", "TableRT": "@sp_table", "Continie": "@sp_continue",
               "ContinieRT": "@sp_continue", "New": "@sp_new", "NewRT": "@sp_new", "Menu": "@sp_menu",
               "MenuRT": "@sp_menu", "Cam": "@rig"}]),
           obj("sp_table", "StartTable", "start_ui", active=False, components=[
               rect((0, 0), (560, 420)), {"type": "Image", "color": [0.1, 0.14, 0.24, 0.0], "raycastTarget": True}])]
    out += button("sp_continue", 90, "CONTINUE", ColliderNoTap="@sp_table", Continie=True)
    out += button("sp_new", -20, "NEW RUN", DefaultGo=True)
    out += button("sp_menu", -130, "MENU", DefaultGo=True, NameLevel="menu")
    out.append(obj("curtain_ui", "CurtainUI", components=[{"type": "Canvas", "sortOrder": 9, "referenceSize": [1280, 720, 0]}]))
    for oid, col in (("curtain1", [0.04, 0.05, 0.09, 1.0]), ("curtain2", [0.1, 0.12, 0.2, 1.0])):
        out.append(obj(oid, oid.title(), "curtain_ui", components=[rect(fill=True),
                                                                     {"type": "Image", "color": col, "raycastTarget": True}]))
    return out


def finish_room(c, k, max_distance):
    # The tutorial is level 0 and course_NN level NN: finishing it sets the progress to NN + 1,
    # which opens the next course.
    rid = "room%d" % k
    look = c["palette"]
    h = c["shape"]["height"]
    out = [obj("course_finish", "Finish", "rooms", [0, h / 2, max_distance], components=[
        collider([c["shape"]["width"], h, 1.0], True),
        {"type": "Finish", "CamObject": "@rig", "EndFon": "@gameover_ui/go_back", "PauseButton": "@hud/hud_pause",
         "Fon1": "@hud/hud_bar", "Fon2": "@hud/hud_percent_group", "ReserveDist": max_distance + 12.0,
         "Table": "@finish_ui/fin_table_image", "TableAll": "@finish_ui/fin_table", "Salut": "@%s_salut" % rid,
         "Music": "@music", "NewAssembleL": c["_level"] + 1, "AssembleName": c["name"] + "_best",
         "SoundFinish": "sounds/jingle_win.ogg"}]),
        obj(rid + "_finish_line", "FinishLine", rid, [0, 0.02, -3.0], [c["shape"]["width"] - 0.4, 0.03, 0.8],
            [box([1, 1, 1], [1, 1, 1, 0.6])]),
        obj(rid + "_end_wall", "EndWall", rid, [0, h / 2, 14.5], [c["shape"]["width"], h, 0.3],
            [box(look["end"], glow(look["end"], 0.9)[:3] + [0.3])]),
        obj(rid + "_salut", "Fireworks", rid, [0, 1.4, 13.5], active=False)]
    for i, (x, y, col) in enumerate(((-3.2 * c["shape"]["width"] / 8, 0.0, [1.0, 0.8, 0.25]), (0.0, 2.4, [0.4, 0.8, 1.0]),
                                     (3.2 * c["shape"]["width"] / 8, 0.0, [1.0, 0.4, 0.6]))):
        out.append(obj("%s_salut_%d" % (rid, i), "Burst", rid + "_salut", [x, y, 0], rotation=[-90, 0, 0], components=[{
            "type": "ParticleSystem", "startSpeed": 5.5, "startSize": 0.13, "startLifetime": 1.4, "emissionRate": 45.0,
            "burst": 60, "maxParticles": 400, "startColor": rgba(col), "gravityModifier": 0.35, "playOnAwake": True,
            "looping": True, "shapeAngle": 40.0, "sizeOverLife": 0.3}]))
    return out


def shard_templates(c):
    tint = rgba(c["palette"]["glass"][:3], 0.45)
    def t(tid, size, pieces, seed):
        return {"id": tid, "objects": [{"id": tid + "_root", "name": "BrokenPane", "components": [{
            "type": "ShardSet", "Size": [size, size, 0.04], "Pieces": pieces, "Seed": seed, "Tint": tint,
            "Glass": True, "Mass": 2.0, "Scatter": 0.9, "Push": 2.5, "Spin": 3.0, "ShardLayer": 2,
            "BehindDistance": 3.0, "FallDistance": 25.0}]}]}
    return [t("pane_broken", 2.4, 12, 21), t("pane_broken_small", 1.4, 8, 4)]


# ---------------------------------------------------------------------------------------------

REQUIRED = ("name", "music", "palette", "light", "fog", "gravity", "speed", "curve", "reserve_distance", "shape", "rooms")
PALETTE = ("floor", "wall", "ceiling", "trim", "frame", "lamp", "glass", "accent", "flare", "end")


def build(c, path, levels=()):
    for k in REQUIRED:
        if k not in c:
            raise CourseError("missing field %r" % k)
    for k in PALETTE:
        if k not in c["palette"]:
            raise CourseError("palette: missing colour %r" % k)
    for k in ("width", "height", "frame", "lamps"):
        if k not in c["shape"]:
            raise CourseError("shape: missing field %r" % k)
    if c["shape"]["lamps"] not in ("row", "sides", "strip", "none"):
        raise CourseError("shape.lamps: %r is not row, sides, strip or none" % c["shape"]["lamps"])
    if not c["rooms"]:
        raise CourseError("rooms: a course needs at least one room")
    name = c["name"]
    if os.path.splitext(os.path.basename(path))[0] != name:
        raise CourseError("name: %r does not match the file name" % name)
    c["_keys"] = curve_keys(c["curve"])
    number = int(name.split("_")[1])
    # Its place in the menu: what finishing it unlocks and which level its next button opens.
    c["_level"] = levels.index(name) if name in levels else number
    next_name = menu_pages.next_of(list(levels), name)
    n = len(c["rooms"])
    max_distance = 15.0 + ROOM_LEN * (n - 1) - 3.0
    track = travel(c["speed"], c["_keys"], max_distance, c["speed"])
    beat = 60.0 / c["bpm"] if "bpm" in c else None

    g = c["gravity"]
    objects = [
        rig(c, max_distance),
        obj("sun", "Sun", None, [0, 10, 0], components=[{
            "type": "Light", "color": rgba(c["light"]["color"]), "intensity": c["light"]["intensity"],
            "direction": c["light"]["direction"]}]),
        obj("gravity", "GravitySetter", components=[{
            "type": "ControlAll", "GravityDefault": True, "GravityDefaultX": 0.0, "GravityDefaultY": g,
            "GravityDefaultZ": 0.0}]),
        # The one place that names the course's music loop.
        obj("music", "Music", components=[{"type": "AudioSource", "clip": c["music"], "loop": True,
                                           "volume": 0.0, "playOnAwake": True}]),
        obj("rooms", "Rooms", None, [0, 0, 0])]
    # Things on beats stand where the rig is when the beat sounds, in whichever room that is.
    placed = [[(it, "room %d, item %d" % (k, i + 1), None) for i, it in enumerate(room.get("items", []))]
              for k, room in enumerate(c["rooms"], start=1)]
    for i, it in enumerate(c.get("on_beats", [])):
        where = "on_beats, item %d" % (i + 1)
        if beat is None:
            raise CourseError("%s: beat: the course has no bpm" % where)
        z = z_at_time(track, c.get("beat_offset", 0.0) + need(it, "beat", where) * beat)
        k = int(z // ROOM_LEN) + 1
        if k > n:
            raise CourseError("%s: beat %s falls past the last room" % (where, it["beat"]))
        placed[k - 1].append((it, where, z - (15.0 + ROOM_LEN * (k - 1))))
    stuff = []
    for k, items in enumerate(placed, start=1):
        objects += room_shell(c, k, n)
        for i, (it, where, z) in enumerate(items):
            kind = it.get("kind")
            if kind not in BUILDERS:
                raise CourseError("%s: kind: %r is not one of %s" % (where, kind, ", ".join(sorted(BUILDERS))))
            if z is None:
                z = need(it, "z", where)
            if not -14.0 <= z <= 14.0:
                raise CourseError("%s: stands at %.2f, outside its room (-14 .. 14)" % (where, z))
            stuff += BUILDERS[kind](c, "r%d_%s%d" % (k, kind, i + 1), "room%d" % k, it, round(z, 3), where)
    objects += stuff
    objects += finish_room(c, n, max_distance)
    objects += record_marker()
    objects += hud_instances(name, c["_level"], next_name)
    objects += start_panel(name)
    objects.append(ads_manager())
    return {"name": name,
            "settings": {"fixedDeltaTime": STEP, "gravity": [0, g, 0], "layerCollisions": [[2, 2, False]]},
            "uses": ["prefabs/hud.json"], "objects": objects, "templates": shard_templates(c)}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser(description="Builds course scenes from their descriptions, and the menu's pages.")
    ap.add_argument("--courses", default=os.path.join(root, "assets", "courses"))
    ap.add_argument("--out", default=os.path.join(root, "assets", "scenes"))
    ap.add_argument("--build", help="the build list (default: build.json beside the output)")
    ap.add_argument("names", nargs="*")
    ap.add_argument("--check", action="store_true", help="compare the shipped scenes with fresh output")
    a = ap.parse_args(argv)
    build_list = a.build or os.path.join(a.out, "build.json")
    levels = menu_pages.levels_of(build_list) if os.path.exists(build_list) else []
    files = sorted(f for f in os.listdir(a.courses) if f.endswith(".json"))
    if a.names:
        # A named course's predecessor too: its next-level button follows the build list.
        wanted = set(a.names) | {levels[levels.index(n) - 1] for n in a.names if n in levels[1:]}
        files = [f for f in files if f[:-5] in wanted]
    # The menu always: a title or a new course changes its pages.
    menu = "menu.json" if os.path.exists(os.path.join(a.out, "menu.json")) else None
    if a.check:
        with tempfile.TemporaryDirectory(prefix="shardrun-courses-") as tmp:
            rc = generate(a.courses, tmp, files, levels, menu and (a.out, menu))
            if rc:
                return rc
            written = files + ([menu] if menu else [])
            stale = [f for f in written if not os.path.exists(os.path.join(a.out, f))
                     or not filecmp.cmp(os.path.join(tmp, f), os.path.join(a.out, f), shallow=False)]
        for f in stale:
            source = "the build list" if f == menu else os.path.join(a.courses, f)
            print("%s: differs from what %s gives; run tools/gen_courses/gen_courses.py"
                  % (os.path.join(a.out, f), source), file=sys.stderr)
        return 1 if stale else 0
    return generate(a.courses, a.out, files, levels, menu and (a.out, menu))


def generate(courses, out, files, levels=(), menu=None):
    """Writes the courses in `files`, then, when `menu` is (folder, file), the menu read from
    there with its pages made for `levels`."""
    os.makedirs(out, exist_ok=True)
    for f in files:
        path = os.path.join(courses, f)
        try:
            with open(path, encoding="utf-8") as fh:
                c = json.load(fh)
            scene = build(c, path, levels)
        except json.JSONDecodeError as e:
            print("%s: not valid JSON: %s" % (path, e), file=sys.stderr)
            return 1
        except CourseError as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            return 1
        with open(os.path.join(out, f), "w", encoding="utf-8", newline="\n") as fh:
            json.dump(scene, fh, indent=1)
            fh.write("\n")
    if menu:
        path = os.path.join(*menu)
        try:
            with open(path, encoding="utf-8") as fh:
                scene = menu_pages.build_menu(json.load(fh), levels, courses)
        except json.JSONDecodeError as e:
            print("%s: not valid JSON: %s" % (path, e), file=sys.stderr)
            return 1
        except menu_pages.MenuError as e:
            print("%s: %s" % (path, e), file=sys.stderr)
            return 1
        with open(os.path.join(out, menu[1]), "w", encoding="utf-8", newline="\n") as fh:
            fh.write(menu_pages.dumps(scene) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
