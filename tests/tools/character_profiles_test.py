#!/usr/bin/env python3
"""The characters' profiles and sheets in the built archive, read as the game
reads them: every moving and standing pose has its north, south, north-east
and south-east forms (west is east flipped at run time), every skin re-skins
every animation it is given for, the frames of one animation share one
source size (so nothing jitters while it plays), a behaviour animates only
animations of its own profile, and each sheet is one page of at most 2048
pixels a side.

Environment: HALVARON_ARCHIVE (the built archive)."""
import os
import plistlib
import re
import unittest
import zipfile

ARCHIVE = os.environ.get("HALVARON_ARCHIVE", "")

DIRECTIONS = ["N", "S", "NE", "SE"]


def facings(keys):
    return [key + d for key in keys for d in [""] + DIRECTIONS]


# (profile, the keys that turn with the character, the skins it wears). A
# skin named alone recolours every animation, frame for frame; (skin, keys)
# recolours only those keys; (skin, keys, "pose") gives those keys a pose of
# its own, with frames of any number.
CHARACTERS = [
    ("Vod", ["idle", "run", "edge"], ["-sword", "-sheath", "-sword-hatless", "-sheath-hatless",
                                      ("-shirt", facings(["idle", "run", "edge", "edged"]))]),
    ("Voz", ["idle", "run", "fly"], ["-stashe"]),
] + [(name, ["idle", "run"], []) for name in (
    "Velle", "VelleFloating", "Zero", "Smith", "SmithWorker0", "SmithWorker1", "SmithWorker2", "SmithWorker3",
    "Brutus", "Lore", "Kiel", "Scout1")] + [
    ("CaptainTusk", ["idle", "run"], [("-prone", ["idle"], "pose"), ("-knee", ["idle"], "pose")]),
    # The bridge crew only stand and talk, and lie knocked down beside the captain.
    ("Guildenstern", [], [("-prone", ["idle"], "pose")]),
    ("Rosenbow", [], [("-prone", ["idle"], "pose")]),
] + [
    # The ship's machines, dark when the ship has lost its power.
    (name, [], ["-off"]) for name in (
        "ShipSystem", "ShipCaptainsConsole", "ShipConsoleS", "ShipConsoleN", "ShipCaptainsChair")]
STILL = ["Rockface", "Ship1", "Ship2", "TeleportCube"]

# The effects every area plays from the shared profile.
SHARED_EFFECTS = ["rippleSmall", "rippleBig", "smokeCircle", "knockbackDust"]


def parse_tree(text):
    """A tree text as nested (key, value, children) lists: a line's depth is
    its leading tabs, its key the first word, its value the rest."""
    root = ("", "", [])
    stack = [root]
    for line in text.splitlines():
        body = line.lstrip("\t")
        if not body.strip() or body.startswith("//"):
            continue
        depth = len(line) - len(body)
        parts = body.split(None, 1)
        node = (parts[0], parts[1].strip() if len(parts) > 1 else "", [])
        del stack[depth + 1:]
        stack[-1][2].append(node)
        stack.append(node)
    return root


def child(node, key):
    for entry in node[2]:
        if entry[0] == key:
            return entry
    return ("", "", [])


class CharacterProfiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(ARCHIVE):
            raise unittest.SkipTest("HALVARON_ARCHIVE must name the built archive")
        cls.zip = zipfile.ZipFile(ARCHIVE)
        cls.frames = {}
        cls.sheet_of = {}
        cls.pages = {}
        for name in cls.zip.namelist():
            if name.endswith(".plist") and name.startswith("Assets/Textures/"):
                sheet = plistlib.loads(cls.zip.read(name))
                cls.pages[name] = sheet["metadata"]["size"]
                for frame, record in sheet["frames"].items():
                    cls.frames[frame] = record["sourceSize"]
                    cls.sheet_of[frame] = name.rsplit("/", 1)[1]

    def profile(self, name):
        path = "Assets/Data/%s.txt" % name
        self.assertIn(path, self.zip.namelist(), "no profile " + name)
        return parse_tree(self.zip.read(path).decode())

    def animation_frames(self, entry):
        """The frame names an animation entry plays, as the game counts them."""
        fmt = child(entry, "format")[1]
        if "#" not in fmt:
            return [fmt] if fmt in self.frames else []
        width = next((w for w in (3, 2, 1, 0) if fmt.replace("#", "0".zfill(w) if w else "0") in self.frames), None)
        if width is None:
            return []
        names = []
        while len(names) < 255:
            name = fmt.replace("#", str(len(names)).zfill(width))
            if name not in self.frames:
                break
            names.append(name)
        bounds = [int(n) for n in child(entry, "frames")[1].split(",") if n.strip()]
        first = bounds[0] if bounds else -1
        last = bounds[1] if len(bounds) > 1 else -1
        chosen = [n for i, n in enumerate(names) if (first < 0 or i >= first) and (last < 0 or i <= last)]
        return chosen

    def test_turning_keys_have_every_facing(self):
        for name, keys, _ in CHARACTERS:
            animations = child(self.profile(name), "animations")
            for key in keys:
                for suffix in [""] + DIRECTIONS:
                    with self.subTest(profile=name, key=key + suffix):
                        entry = child(animations, key + suffix)
                        self.assertTrue(entry[0], "no animation")
                        self.assertTrue(self.animation_frames(entry), "no frames")
                # West is the east frames flipped, never frames of its own.
                self.assertFalse(child(animations, key + "W")[0], name + " has frames for the west")

    def test_skins_reskin_every_animation(self):
        for name, _, skins in CHARACTERS:
            animations = child(self.profile(name), "animations")
            names = [s if isinstance(s, str) else s[0] for s in skins]
            plain = [e for e in animations[2] if not any(e[0].endswith(s) for s in names)]
            for skin in skins:
                keys, pose = None, False
                if not isinstance(skin, str):
                    skin, keys, pose = skin[0], set(skin[1]), len(skin) > 2
                    self.assertTrue(keys <= {e[0] for e in plain}, name + skin)
                for entry in plain:
                    if keys is not None and entry[0] not in keys:
                        continue
                    with self.subTest(profile=name, key=entry[0] + skin):
                        skinned = child(animations, entry[0] + skin)
                        self.assertTrue(skinned[0], "no skinned animation")
                        frames = self.animation_frames(skinned)
                        if pose:
                            self.assertTrue(frames, "no frames")
                        else:
                            self.assertEqual(len(frames), len(self.animation_frames(entry)))

    def test_frames_of_one_animation_share_one_size(self):
        for name in [c[0] for c in CHARACTERS] + STILL + ["Common"]:
            for entry in child(self.profile(name), "animations")[2]:
                with self.subTest(profile=name, key=entry[0]):
                    frames = self.animation_frames(entry)
                    self.assertTrue(frames, "no frames for " + child(entry, "format")[1])
                    self.assertEqual(len({self.frames[f] for f in frames}), 1, frames)

    def test_shared_effects_play_from_sheets_loaded_at_start(self):
        common = self.profile("Common")
        loaded = {entry[0] for entry in child(common, "spritesheets")[2]}
        animations = child(common, "animations")
        for key in SHARED_EFFECTS:
            with self.subTest(key=key):
                frames = self.animation_frames(child(animations, key))
                # One frame would be a still picture, not an effect.
                self.assertGreaterEqual(len(frames), 2, key)
                for frame in frames:
                    self.assertIn(self.sheet_of[frame], loaded, frame)

    def test_behaviours_animate_their_own_animations(self):
        for path in self.zip.namelist():
            if not path.startswith("Assets/Data/"):
                continue
            tree = parse_tree(self.zip.read(path).decode(errors="replace"))
            behaviour = child(tree, "behavior")
            if not behaviour[0]:
                continue
            animations = {e[0] for e in child(tree, "animations")[2]}
            open_nodes = [behaviour]
            while open_nodes:
                node = open_nodes.pop()
                for entry in node[2]:
                    open_nodes.append(entry)
                    if entry[0] == "animate" and entry[1]:
                        with self.subTest(profile=path, animate=entry[1]):
                            self.assertIn(entry[1].split()[0], animations)

    def test_character_sheets_are_one_small_page(self):
        for sheet in ("Vod", "Shadow"):
            size = re.findall(r"\d+", self.pages["Assets/Textures/%s.plist" % sheet])
            self.assertTrue(all(int(n) <= 2048 for n in size), sheet + " " + str(size))


if __name__ == "__main__":
    unittest.main()
