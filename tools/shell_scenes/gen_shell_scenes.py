#!/usr/bin/env python3
"""Writes the shell template's two scenes, assets/scenes/shell_menu.json and shell_gameplay.json.

  gen_shell_scenes.py [--out DIR]
  gen_shell_scenes.py --check    write into a temp folder; fail if a shipped scene differs

The output is committed; never edit it by hand, change this file and rerun it."""
import argparse
import filecmp
import json
import math
import os
import sys
import tempfile

W, H = 1280, 720
WHITE = [1, 1, 1, 1]
ORANGE = [0.95, 0.55, 0.15, 1]
BLUE = [0.18, 0.45, 0.85, 1]
GREEN = [0.2, 0.65, 0.35, 1]
RED = [0.8, 0.2, 0.2, 1]
DARK = [0.06, 0.08, 0.12, 0.92]
PANEL = [0.12, 0.15, 0.22, 0.96]


class Scene:
    def __init__(self, name):
        self.doc = {"name": name, "settings": {"fixedDeltaTime": 0.02, "gravity": [0, -9.81, 0]},
                    "objects": [], "templates": []}
        self.into = self.doc["objects"]

    def obj(self, oid, name=None, parent=None, active=True, components=(), **kw):
        o = {"id": oid, "name": name or oid}
        if parent:
            o["parent"] = parent
        if not active:
            o["active"] = False
        o.update(kw)
        o["components"] = list(components)
        self.into.append(o)
        return o

    def rect(self, oid, parent, pos, size, anchor=(0.5, 0.5), components=(), name=None, active=True, pivot=None):
        rt = {"type": "RectTransform", "anchorMin": [anchor[0], anchor[1], 0], "anchorMax": [anchor[0], anchor[1], 0],
              "pivot": [*(pivot or (0.5, 0.5)), 0], "anchoredPosition": [pos[0], pos[1], 0],
              "width": size[0], "height": size[1]}
        return self.obj(oid, name, parent, active, [rt, *components])

    def full(self, oid, parent, color, name=None, active=True, raycast=True):
        rt = {"type": "RectTransform", "anchorMin": [0, 0, 0], "anchorMax": [1, 1, 0], "pivot": [0.5, 0.5, 0],
              "anchoredPosition": [0, 0, 0], "width": 0, "height": 0}
        return self.obj(oid, name, parent, active, [rt, {"type": "Image", "color": color, "raycastTarget": raycast}])

    def text(self, oid, parent, pos, size, text, font=32, color=WHITE, anchor=(0.5, 0.5), name=None, align=1,
             grow=True):
        # A line of the type at the largest text size, 150 %, fits the rect's height; the rect
        # grows about its centre when written smaller (a button's label keeps its button's).
        if grow:
            size = (size[0], max(size[1], math.ceil(font * 1.5) + 2))
        return self.rect(oid, parent, pos, size, anchor, [{"type": "Text", "text": text, "fontSize": font,
                                                           "alignment": align, "color": color}], name)

    def button(self, oid, parent, pos, size, label, target, component, operation, argument=None, color=ORANGE,
               font=30, name=None, active=True, sprite="pictures/button.png", anchor=(0.5, 0.5)):
        b = {"type": "Button", "target": "@" + target, "component": component, "operation": operation}
        if argument is not None:
            b["argument"] = argument
        img = {"type": "Image", "color": color, "raycastTarget": True}
        if sprite:
            img["sprite"] = sprite
        self.rect(oid, parent, pos, size, anchor, [img, b], name or oid, active)
        if label:
            self.text(oid + "_label", oid, (0, 0), size, label, font, name="Label", grow=False)

    def canvas(self, oid, sort=0, active=True):
        return self.obj(oid, oid, None, active, [{"type": "Canvas", "sortOrder": sort, "referenceSize": [W, H, 0]}])

    def write(self, path):
        if not self.doc["templates"]:
            del self.doc["templates"]
        with open(path, "w") as f:
            json.dump(self.doc, f, indent=1)
            f.write("\n")


# The stand-in networks accept any id of the right shape; both stores use the same ones.
AD_IDS = {"admobInterstitalId": "ca-app-pub-0000000000000000/0000000001", "vistroAdId": "0000001",
          "facebookInterstitialId": "000000000000001_000000000000002", "adColonyAppId": "app0000000000000000001",
          "adColonyVideoZoneId": "vz0000000000000000001", "adColonyRewardedZoneId": "vz0000000000000000002"}
# One rotation per interstitial request in turn.
AD_PRIORITIES = [{"firstPriority": "Facebook", "secondPriority": "Admob", "thirdPriority": "Chartboost"},
                 {"firstPriority": "Admob", "secondPriority": "AdColony", "thirdPriority": "Vistro"},
                 {"firstPriority": "Vistro", "secondPriority": "Admob", "thirdPriority": "AdColony"}]


def managers(s, music):
    """The wallet, the sound manager and the ads manager, each on a root object of its own."""
    s.obj("wallet", "Wallet", components=[{"type": "StoreScriptHandler", "rewardPerLevels": [100, 150, 200],
                                           "costOfProduct": [0, 100, 250]}])
    s.obj("sound_manager", "SoundManager", components=[{
        "type": "SoundManager", "mainMenuSound": "sounds/music_calm.ogg", "gamePlaySound": "sounds/music_tense.ogg",
        "buttonClick": "sounds/click.wav", "levelFailed": "sounds/jingle_lose.ogg",
        "levelComplete": "sounds/jingle_win.ogg", "musicSource": "@sm_music", "sfxSource": "@sm_sfx",
        "levelFail_CompleteSource": "@sm_jingles"}])
    for sid in ("sm_music", "sm_sfx", "sm_jingles"):
        s.obj(sid, sid, "sound_manager", components=[{"type": "AudioSource"}])
    s.obj("ads_manager", "AdsManager", components=[{
        "type": "AdsManagerHandler", "appleStoreAppId": "0000000000", "androidAdIds": AD_IDS,
        "androidRelease": "NorvaneStudios", "iOSAdIds": AD_IDS, "iOSRelease": "NorvaneStudios",
        "adsPriorities": AD_PRIORITIES, "enableTestingMode": True}])


def menu():
    s = Scene("shell_menu")
    s.obj("camera", "CameraRig", position=[0, 1, -3], components=[{
        "type": "Camera", "fieldOfView": 55.0, "nearClip": 0.1, "farClip": 60.0, "background": [0.2, 0.24, 0.33, 1]}])
    s.obj("sun", "Sun", components=[{"type": "Light", "color": [1, 0.96, 0.9, 1], "intensity": 1.1,
                                     "direction": [-0.4, -1.0, 0.6]}])
    s.obj("floor", "Floor", position=[3, -0.6, 2], scale=[30, 1, 30],
          components=[{"type": "MeshRenderer", "shape": "plane", "color": [0.28, 0.3, 0.36, 1]}])
    looks = [([0.95, 0.55, 0.15, 1], "box", [0.9, 0.9, 0.9]), ([0.3, 0.6, 0.95, 1], "sphere", [1.1, 1.1, 1.1]),
             ([0.85, 0.25, 0.45, 1], "box", [0.7, 1.4, 0.7])]
    players = []
    for i, (col, shape, sc) in enumerate(looks):
        pid = f"player_{i}"
        players.append("@" + pid)
        s.obj(pid, f"Player{i}", position=[3 * i, -0.1, 3.5], active=(i == 0), components=[])
        s.obj(pid + "_body", "Body", pid, scale=sc, components=[{"type": "MeshRenderer", "shape": shape, "color": col}])
        s.obj(pid + "_head", "Head", pid, position=[0, 0.85 if shape == "box" and sc[1] > 1 else 0.75, 0],
              scale=[0.45, 0.45, 0.45], components=[{"type": "MeshRenderer", "shape": "sphere",
                                                     "color": [0.96, 0.86, 0.72, 1]}])
    managers(s, "sounds/music_calm.ogg")

    s.canvas("ui")
    s.obj("menu", "MenuController", components=[
        {"type": "MainMenuScriptHandler", "loadingImage": "@loading", "loadingDelayTime": 1.0, "mainMenu": "@main_menu",
         "levelSelection": "@level_selection", "levelsParent": "@levels", "selectionScene": "@selection",
         "MMScene": "@mm_coins", "LS_Scene": "@ls_coins", "SScene": "@ss_coins"},
        {"type": "SelectionStoreHandler", "objectSelected": players, "currentSelected": 0,
         "cameraLookingAtPlayer": "@camera", "leftButton": "@left", "rightButton": "@right",
         "selectPlayer": "@select", "buyPlayer": "@buy", "costOfPlayer": "@price", "notEnoughCoins": "@not_enough",
         "costOfPlayerText": "@price_text"}])

    def coins(oid, parent):
        s.rect(oid + "_bg", parent, (-30, -30), (220, 60), (1, 1), [{"type": "Image", "color": DARK,
                                                                       "raycastTarget": False}], pivot=(1, 1))
        s.text(oid + "_icon", oid + "_bg", (-70, 0), (50, 50), "●", 34, [1, 0.8, 0.2, 1])
        s.text(oid, oid + "_bg", (25, 0), (150, 50), "0", 32)

    # Main menu screen.
    s.full("main_menu", "ui", [0, 0, 0, 0], raycast=False)
    s.text("title", "main_menu", (0, -90), (1000, 100), "SHARD SHELL", 72, [1, 0.85, 0.35, 1], (0.5, 1))
    s.text("subtitle", "main_menu", (0, -176), (1000, 40), "template menu", 28, [0.85, 0.9, 1, 0.8], (0.5, 1))
    coins("mm_coins", "main_menu")
    s.button("play", "main_menu", (0, -165), (380, 110), "PLAY", "menu", "MainMenuScriptHandler", "showSelectionScene",
             font=44)
    s.button("more_apps", "main_menu", (-210, -285), (380, 90), "MORE GAMES", "menu", "MainMenuScriptHandler",
             "moreAppsButtonClicked", color=BLUE, font=28)
    s.button("rate", "main_menu", (210, -285), (380, 90), "RATE US", "menu", "MainMenuScriptHandler", "rateUsApp",
             color=BLUE, font=28)

    # Player selection: the shop over the 3D players.
    s.full("selection", "ui", [0, 0, 0, 0], active=False, raycast=False)
    s.text("sel_title", "selection", (0, -50), (800, 70), "CHOOSE YOUR PLAYER", 36, WHITE, (0.5, 1))
    coins("ss_coins", "selection")
    s.button("back_sel", "selection", (120, -50), (200, 70), "BACK", "menu", "MainMenuScriptHandler",
             "backFromLevelSelection", color=BLUE, font=24, anchor=(0, 1))
    s.button("left", "selection", (110, 0), (110, 110), "<", "menu", "SelectionStoreHandler", "leftRightState",
             argument=False, font=60, sprite="pictures/button_round.png", anchor=(0, 0.5))
    s.button("right", "selection", (-110, 0), (110, 110), ">", "menu", "SelectionStoreHandler", "leftRightState",
             argument=True, font=60, sprite="pictures/button_round.png", anchor=(1, 0.5))
    s.button("select", "selection", (0, 60), (340, 100), "SELECT", "menu", "SelectionStoreHandler", "selectedPlayer",
             color=GREEN, font=40, anchor=(0.5, 0))
    s.button("buy", "selection", (0, 60), (340, 100), "BUY", "menu", "SelectionStoreHandler", "buyProduct",
             font=40, anchor=(0.5, 0), active=False)
    s.rect("price", "selection", (0, -125), (260, 60), (0.5, 1), [{"type": "Image", "color": DARK,
                                                                    "raycastTarget": False}], active=False)
    s.text("price_icon", "price", (-80, 0), (50, 50), "●", 34, [1, 0.8, 0.2, 1])
    s.text("price_text", "price", (25, 0), (160, 56), "", 34, [1, 0.8, 0.2, 1])
    s.full("not_enough", "selection", [0, 0, 0, 0.6], active=False)
    s.rect("ne_panel", "not_enough", (0, 0), (620, 300), components=[{"type": "Image", "color": PANEL,
                                                                      "raycastTarget": True}])
    s.text("ne_text", "ne_panel", (0, 60), (580, 124), "Not enough coins!", 36, [1, 0.6, 0.4, 1])
    s.button("ne_ok", "ne_panel", (0, -70), (240, 90), "OK", "menu", "SelectionStoreHandler", "hideNotEnoughCoins",
             font=34)

    # Level selection. Its backdrop is opaque: the 3D player preview stays active behind it
    # (the shop comes back to it) and must not show through the tiles.
    s.full("level_selection", "ui", [0.1, 0.12, 0.18, 1], active=False)
    s.text("ls_title", "level_selection", (0, -50), (800, 70), "SELECT LEVEL", 46, WHITE, (0.5, 1))
    coins("ls_coins", "level_selection")
    s.button("back_ls", "level_selection", (120, -50), (200, 70), "BACK", "menu", "MainMenuScriptHandler",
             "backFromLevelSelection", color=BLUE, font=24, anchor=(0, 1))
    s.rect("levels", "level_selection", (0, -20), (900, 240), components=[])
    for n in range(3):
        lid = f"level_{n}"
        s.rect(lid, "levels", (-300 + 300 * n, 0), (200, 200), name=f"Level{n}", components=[
            {"type": "Image", "color": WHITE, "sprite": "pictures/tile_open.png", "raycastTarget": True},
            {"type": "Button", "target": "@menu", "component": "MainMenuScriptHandler", "operation": "selectLevel",
             "argument": n}])
        # First child: the lock overlay (it takes the taps while it is up).
        s.rect(lid + "_lock", lid, (0, 0), (200, 200), name="Lock", components=[
            {"type": "Image", "color": WHITE, "sprite": "pictures/tile_locked.png", "raycastTarget": True}])
        s.text(lid + "_num", lid, (0, -62), (200, 60), str(n + 1), 44)
    # Shown while a level loads and for a moment at start.
    s.full("loading", "ui", [0.05, 0.06, 0.09, 1], active=True)
    s.text("loading_text", "loading", (0, 0), (800, 80), "LOADING...", 48)
    return s


def gameplay():
    s = Scene("shell_gameplay")
    s.obj("camera", "Camera", position=[0, 1.5, -6], components=[{
        "type": "Camera", "fieldOfView": 60.0, "nearClip": 0.1, "farClip": 80.0, "background": [0.17, 0.2, 0.28, 1]}])
    s.obj("sun", "Sun", components=[{"type": "Light", "color": [1, 0.96, 0.9, 1], "intensity": 1.1,
                                     "direction": [-0.4, -1.0, 0.6]}])
    managers(s, "sounds/music_tense.ogg")
    s.obj("flow", "GameplayFlow", components=[{
        "type": "GameplayScript_Handler", "objDialoug": "@objective", "objText": "@objective_text",
        "gpButtons": ["@pause_btn"], "loadingScreen": "@loading", "loadingScreenDisplayTime": 1.0,
        "pauseScreen": "@pause", "failedScreen": "@failed", "completeScreen": "@complete",
        "Levels": ["#level_0", "#level_1", "#level_2"], "skipCutScene": "@skip",
        "totalCoinsEarned": "@complete_coins", "timerText": "@timer_text", "rewardedAd": "@more_time",
        "spinnerImage": "@ring", "timeToBeAlotedAfterRewardedVideo": 20.0, "startPlayWithObjective": True}])
    s.canvas("hud", 0)
    s.text("timer_text", "hud", (0, -40), (640, 50), "Time Left: --:--", 34, WHITE, (0.5, 1))
    s.button("pause_btn", "hud", (-70, -70), (100, 100), None, "flow", "GameplayScript_Handler", "pauseGameDialoug",
             sprite="pictures/icon_pause.png", color=WHITE, anchor=(1, 1), active=False)
    s.rect("objective", "hud", (0, 70), (800, 70), (0.5, 0), [{"type": "Image", "color": DARK,
                                                               "raycastTarget": False}], active=False)
    s.text("objective_text", "objective", (0, 0), (780, 60), "", 30)
    s.button("skip", "hud", (-140, 60), (240, 70), "SKIP", "flow", "GameplayScript_Handler", "skipButtonPressed",
             anchor=(1, 0), active=False, font=20)

    def dialog(oid, title, color, buttons, extra=None):
        s.full(oid, "dialogs", [0, 0, 0, 0.55], active=False)
        s.rect(oid + "_panel", oid, (0, 0), (840, 480), components=[{"type": "Image", "color": PANEL,
                                                                       "raycastTarget": True}])
        s.text(oid + "_title", oid + "_panel", (0, 150), (800, 80), title, 44, color)
        if extra:
            extra(oid + "_panel")
        for i, (bid, label, op, col) in enumerate(buttons):
            x = (i - (len(buttons) - 1) / 2) * 270
            s.button(bid, oid + "_panel", (x, -150), (250, 86), label, "flow", "GameplayScript_Handler", op,
                     color=col, font=20)

    s.canvas("dialogs", 2)
    dialog("pause", "PAUSED", WHITE, [("resume", "RESUME", "resumeGameplay", GREEN),
                                      ("restart_p", "RESTART", "restartGame", ORANGE),
                                      ("home_p", "HOME", "home", BLUE)])
    dialog("failed", "LEVEL FAILED", [1, 0.45, 0.35, 1], [("restart_f", "RETRY", "restartGame", ORANGE),
                                                        ("home_f", "HOME", "home", BLUE)])

    def coins_row(panel):
        s.text("complete_coins_icon", panel, (-90, 20), (72, 60), "●", 48, [1, 0.8, 0.2, 1])
        s.text("complete_coins", panel, (30, 20), (240, 70), "0", 56, [1, 0.85, 0.35, 1])
    dialog("complete", "LEVEL COMPLETE!", [0.55, 1, 0.5, 1], [("next", "NEXT", "next", GREEN),
                                                            ("restart_c", "REPLAY", "restartGame", ORANGE),
                                                            ("home_c", "HOME", "home", BLUE)], coins_row)
    # The more-time offer: a radial ring that fills while the player decides.
    s.full("more_time", "dialogs", [0, 0, 0, 0.55], active=False)
    s.rect("mt_panel", "more_time", (0, 0), (720, 460), components=[{"type": "Image", "color": PANEL,
                                                                     "raycastTarget": True}])
    s.text("mt_title", "mt_panel", (0, 170), (680, 70), "TIME'S UP!", 44, [1, 0.8, 0.3, 1])
    s.rect("ring_back", "mt_panel", (0, 30), (170, 170), components=[
        {"type": "Image", "color": [1, 1, 1, 0.15], "sprite": "pictures/ring.png", "raycastTarget": False}])
    s.rect("ring", "mt_panel", (0, 30), (170, 170), components=[
        {"type": "Image", "color": [1, 0.6, 0.2, 1], "sprite": "pictures/ring.png", "filled": True,
         "fillMethod": 2, "fillAmount": 0.0, "raycastTarget": False}])
    s.button("watch", "mt_panel", (0, -150), (460, 90), "WATCH VIDEO: +20 s", "flow", "GameplayScript_Handler",
             "showRewardedVideoAd", color=GREEN, font=24)
    s.full("loading", "dialogs", [0.05, 0.06, 0.09, 1], active=True)
    s.text("loading_text", "loading", (0, 0), (800, 80), "LOADING...", 48)

    # Level templates: each a model, an inactive timer and a goal to tap.
    looks = [([0.95, 0.55, 0.15, 1], 60.0, "Tap the orange crate!"), ([0.3, 0.6, 0.95, 1], 45.0, "Tap the blue ball!"),
             ([0.85, 0.25, 0.45, 1], 30.0, "Tap the red block, quickly!")]
    for n, (col, secs, objective) in enumerate(looks):
        tid = f"level_{n}"
        tpl = {"id": tid, "objects": []}
        s.doc["templates"].append(tpl)
        s.into = tpl["objects"]
        s.obj(tid + "_root", f"Level{n}", components=[
            {"type": "LevelModel_Handler", "primaryObjective": objective, "secondaryObjectives": [],
             "containsCutScene": False, "cutSceneDuration": 0.0, "timeAloted": secs,
             "timerScript": "@" + tid + "_timer"}])
        s.obj(tid + "_floor", "Floor", tid + "_root", position=[0, -0.6, 4], scale=[14, 1, 14],
              components=[{"type": "MeshRenderer", "shape": "plane", "color": [0.27, 0.3, 0.36, 1]}])
        s.obj(tid + "_timer", "Timer", tid + "_root", active=False, components=[{"type": "TimerScript"}])
        s.obj(tid + "_goal3d", "GoalBody", tid + "_root", position=[1.5 * (n - 1), 0.4, 3], scale=[1.2, 1.2, 1.2],
              components=[{"type": "MeshRenderer", "shape": "sphere" if n == 1 else "box", "color": col},
                          {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "LevelGoal"}])
        s.obj(tid + "_ui", "LevelUi", tid + "_root", components=[{"type": "Canvas", "sortOrder": 1,
                                                                    "referenceSize": [W, H, 0]}])
        s.rect(tid + "_goal", tid + "_ui", (0, 170), (300, 90), (0.5, 0), name="Goal", components=[
            {"type": "Image", "color": col, "sprite": "pictures/button.png", "raycastTarget": True},
            {"type": "Button", "target": "@" + tid + "_goal", "component": "LevelGoal", "operation": "reached"},
            {"type": "LevelGoal"}])
        s.text(tid + "_goal_label", tid + "_goal", (0, 0), (300, 90), "REACH GOAL", 30, name="Label")
        s.into = s.doc["objects"]
    return s


SCENES = (("shell_menu.json", menu), ("shell_gameplay.json", gameplay))


def main(argv):
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    ap = argparse.ArgumentParser(description="Writes the shell template's scenes.")
    ap.add_argument("--out", default=os.path.join(root, "assets", "scenes"))
    ap.add_argument("--check", action="store_true", help="compare the shipped scenes with fresh output")
    a = ap.parse_args(argv)
    if not a.check:
        os.makedirs(a.out, exist_ok=True)
        for f, make in SCENES:
            make().write(os.path.join(a.out, f))
        return 0
    with tempfile.TemporaryDirectory(prefix="shardrun-shell-") as tmp:
        stale = []
        for f, make in SCENES:
            make().write(os.path.join(tmp, f))
            shipped = os.path.join(a.out, f)
            if not os.path.exists(shipped) or not filecmp.cmp(os.path.join(tmp, f), shipped, shallow=False):
                stale.append(shipped)
    for f in stale:
        print("%s: differs from what tools/shell_scenes/gen_shell_scenes.py gives; rerun it" % f, file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
