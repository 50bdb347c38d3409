#!/usr/bin/env python3
"""Writes the game's songs (assets/music/*.song) from the motifs below, and
the music's sound banks (assets/sounds/banks/*.txt) that play them.

Every place has its own motif (scale degrees and lengths in eighths), key,
mode, tempo and chord walk; all songs play the one instrument set below. The
bosses share a rhythm family, and the final boss and the outro quote the
title's motif. Adaptive songs (the world and the dungeon levels) are written
as stems: their tune transposed to every key (Note1 picks one) and one drum
pattern per drum note (DrumNote picks one). The .song files are the sources
and banks the asset tool renders; run this again after changing a motif:

    python3 scripts/compose-music.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "music")

NOTES = ["A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"]
MODES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "phrygian": [0, 1, 3, 5, 7, 8, 10],
    "lydian": [0, 2, 4, 6, 7, 9, 11],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
}

# The one instrument set every song plays.
INSTRUMENTS = """\
  instrument bell
    osc sine gain 0.5
    osc sine 2 gain 0.14
    osc triangle 0.5 gain 0.1
    amp 0 0  0.004 1  0.3 0.45  1.2 0.2
    release 0.25
    lowpass 5000
  end
  instrument pluck
    osc square duty 0.3 gain 0.22
    osc triangle gain 0.2
    amp 0 0  0.003 1  0.18 0.35  0.8 0.1
    release 0.12
    lowpass 3200
  end
  instrument pad
    osc saw gain 0.14
    osc saw detune 9 gain 0.14
    osc sine 0.5 gain 0.12
    amp 0 0  0.25 1
    release 0.5
    lowpass 1300
  end
  instrument bass
    osc triangle gain 0.5
    osc square duty 0.5 gain 0.1
    amp 0 0  0.01 1  0.4 0.7
    release 0.08
    lowpass 900
  end
  instrument kick
    osc sine 0.125 gain 0.9
    pitch 0 2.2  0.05 1  0.2 0.8
    amp 0 1  0.22 0
    release 0.01
  end
  instrument snare
    osc noise gain 0.45
    osc triangle 0.42 gain 0.25
    amp 0 1  0.12 0
    release 0.01
    highpass 900
  end
  instrument hat
    osc noise gain 0.25
    amp 0 1  0.05 0
    release 0.01
    highpass 6000
  end
"""


def midi_of(key, octave):
    """The MIDI number of a key's root in an octave (C4 = 60)."""
    return 12 * (octave + 1) + (NOTES.index(key) + 9) % 12


def word(midi):
    name = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"][midi % 12]
    return f"{name}{midi // 12 - 1}"


def degree(root, mode, d):
    scale = MODES[mode]
    return root + scale[d % 7] + 12 * (d // 7)


def line_of(events, length):
    """events: (step, midi or 'x', steps held); a line of note words."""
    words = ["-"] * length
    for step, note, held in events:
        if step >= length:
            continue
        words[step] = note if isinstance(note, str) else word(note)
        for s in range(step + 1, min(length, step + held)):
            words[s] = "."
    return " ".join(words)


def melody(root, mode, motif, shift, length):
    """The motif (degree, eighths; degree None rests) from step 0, moved by shift degrees."""
    events, step = [], 0
    while step < length:
        for d, held in motif:
            if step >= length:
                break
            if d is not None:
                events.append((step, degree(root, mode, d + shift), held))
            step += held
    return line_of(events, length)


def chords(root, mode, walk, bar_steps, length, third=True):
    events = []
    for bar, d in enumerate(walk):
        events.append((bar * bar_steps, degree(root, mode, d), bar_steps))
    return line_of(events, length)


def bass(root, mode, walk, bar_steps, length, figure):
    events = []
    for bar, d in enumerate(walk):
        for at, held, up in figure:
            events.append((bar * bar_steps + at, degree(root, mode, d + up), held))
    return line_of(events, length)


# Drum figures over one bar of 8 eighths: kick, snare, hat steps.
DRUMS = {
    "walk": ([0, 4], [], [0, 2, 4, 6]),
    "march": ([0, 3, 4], [2, 6], [0, 1, 2, 3, 4, 5, 6, 7]),
    "pulse": ([0, 2, 4, 6], [], [1, 3, 5, 7]),
    "back": ([0, 5], [2, 6], [0, 2, 4, 6]),
    "syncop": ([0, 3, 6], [4], [0, 2, 3, 5, 6]),
    "busy": ([0, 2, 3, 6], [4, 7], [0, 1, 2, 3, 4, 5, 6, 7]),
    # the bosses' family: a driving off-beat figure
    "boss": ([0, 3, 6], [2, 4, 7], [0, 1, 2, 3, 4, 5, 6, 7]),
    "bossfinal": ([0, 2, 3, 6], [2, 4, 7], [0, 1, 2, 3, 4, 5, 6, 7]),
    "soft": ([0], [], [2, 6]),
}


def drum_lines(figure, bars, bar_steps):
    kick, snare, hat = DRUMS[figure]
    scale = bar_steps // 8
    lines = []
    for hits in (kick, snare, hat):
        events = [(b * bar_steps + h * scale, "x", 1) for b in range(bars) for h in hits]
        lines.append(line_of(events, bars * bar_steps))
    return lines


def song(plan):
    name = plan["name"]
    key, mode, tempo = plan["key"], plan["mode"], plan["tempo"]
    bars = 2
    bar_steps = 8  # beats 4, steps 2
    length = bars * bar_steps
    lead_root = midi_of(key, plan.get("octave", 5))
    low_root = midi_of(key, 3)
    bass_root = midi_of(key, 2)
    walk = plan["walk"]  # chord degrees, one a bar, over the whole song
    motif = plan["motif"]
    sections = plan["sections"]  # per pattern: motif shift in degrees, or None for a rest
    lead = plan.get("lead", "bell")
    figure = plan.get("bass", [(0, 3, 0), (4, 3, 4)])
    drums = plan.get("drums")
    adaptive = plan.get("adaptive", False)

    out = [f"# {plan['about']}", f"song {name}", f"  tempo {tempo}", "  beats 4", "  steps 2", f"  bars {bars}",
           f"  seed {plan.get('seed', 1)}", f"  key {key}"]
    if plan.get("once"):
        out.append("  once")
    if adaptive or drums:
        out.append("  stemsonly")
    out.append(INSTRUMENTS.rstrip("\n"))
    out.append(f"  channel lead {lead} pan -0.15 gain {plan.get('leadGain', 0.55)}")
    out.append("  channel pad pad pan 0.2 gain 0.4")
    out.append("  channel bass bass gain 0.55")
    drum_sets = []
    if adaptive:
        drum_sets = [("2", drums[0]), ("3", drums[1]), ("4", drums[2])]
    elif drums:
        drum_sets = [("", drums)]
    for suffix, _ in drum_sets:
        out.append(f"  channel kick{suffix} kick gain 0.6")
        out.append(f"  channel snare{suffix} snare pan 0.1 gain 0.35")
        out.append(f"  channel hat{suffix} hat pan 0.3 gain 0.25")
    order = []
    for p, shift in enumerate(sections):
        pname = f"P{p + 1}"
        order.append(pname)
        pw = walk[(p * bars) % len(walk):(p * bars) % len(walk) + bars]
        out.append(f"  pattern {pname}")
        if shift is not None:
            out.append("    lead  " + melody(lead_root, mode, motif, shift, length))
        out.append("    pad   " + chords(low_root, mode, pw, bar_steps, length))
        out.append("    bass  " + bass(bass_root, mode, pw, bar_steps, length, figure))
        for suffix, fig in drum_sets:
            k, s, h = drum_lines(fig, bars, bar_steps)
            out.append(f"    kick{suffix}  {k}")
            if "x" in s:
                out.append(f"    snare{suffix} {s}")
            out.append(f"    hat{suffix}   {h}")
        out.append("  end")
    out.append("  order " + " ".join(order))
    out.append(f"  loop {plan.get('loop', 1)}")
    if adaptive:
        out.append(f"  stem {name}_Key lead pad bass transposed")
        for suffix, _ in drum_sets:
            out.append(f"  stem {name}_Drum{suffix} kick{suffix} snare{suffix} hat{suffix}")
    elif drums:
        out.append(f"  stem {name}_Tune lead pad bass")
        out.append(f"  stem {name}_Drums kick snare hat")
    out.append("end")
    return "\n".join(out) + "\n"


# The title's motif, which the final boss and the outro quote.
TITLE = [(0, 2), (2, 1), (4, 1), (5, 2), (4, 2), (2, 3), (1, 1), (0, 4)]

SONGS = [
    # the front and the story's scenes
    dict(name="TitleTheme", about="The title screen: the game's theme, calm then full.", key="D", mode="major",
         tempo=96, motif=TITLE, walk=[0, 4, 5, 3, 0, 4, 3, 4], sections=[None, 0, 0, 2], drums="soft", seed=5),
    dict(name="Intro", about="The opening scene: the theme's first notes, slow and far.", key="D", mode="major",
         tempo=72, motif=[(0, 4), (4, 4), (2, 8)], walk=[0, 5, 3, 4], sections=[None, 0], once=True),
    dict(name="Outro", about="The ending: the title's motif, slower and warm.", key="D", mode="lydian", tempo=80,
         motif=TITLE, walk=[0, 3, 4, 0, 5, 3, 4, 0], sections=[0, 2, 0, None], once=True, seed=9),
    dict(name="Credits", about="The credits: a walking theme over the title's chords.", key="G", mode="major",
         tempo=104, motif=[(4, 1), (2, 1), (0, 2), (2, 2), (4, 1), (5, 1), (4, 4), (None, 4)],
         walk=[0, 4, 5, 3], sections=[0, 1, 0, -1], drums="walk", lead="pluck"),
    dict(name="Hello", about="A meeting: two bright rising phrases.", key="F", mode="major", tempo=100,
         motif=[(0, 1), (2, 1), (4, 2), (7, 4)], walk=[0, 3], sections=[0]),
    dict(name="SongOfTheSword", about="The sword found: a slow bell call.", key="E", mode="mixolydian",
         tempo=76, motif=[(0, 2), (4, 2), (7, 4), (6, 2), (4, 6)], walk=[0, 6, 3, 0], sections=[0, 1],
         once=True),
    dict(name="CryoSegue", about="Into the cold sleep: falling thirds, very soft.", key="C#", mode="minor",
         tempo=64, motif=[(7, 2), (5, 2), (4, 2), (2, 2), (0, 8)], walk=[0, 5], sections=[0], once=True),
    dict(name="Cryo", about="The cold room: a still pad and a slow bell.", key="C#", mode="dorian", tempo=60,
         motif=[(0, 6), (2, 2), (4, 8)], walk=[0, 3, 0, 6], sections=[0, None]),
    dict(name="Fear", about="Fear: low chromatic steps under a thin bell.", key="A#", mode="phrygian", tempo=70,
         motif=[(0, 3), (1, 1), (0, 4), (None, 8)], walk=[0, 1], sections=[0], octave=4),
    dict(name="Guitar", about="A player by the fire: plucked broken chords.", key="G", mode="major", tempo=92,
         motif=[(0, 1), (2, 1), (4, 1), (7, 1), (4, 1), (2, 1), (0, 2)], walk=[0, 3, 4, 0], sections=[0, -3],
         lead="pluck"),
    dict(name="Home", about="Home: a gentle lullaby.", key="F", mode="major", tempo=84,
         motif=[(4, 2), (3, 1), (2, 1), (1, 2), (2, 2), (0, 8)], walk=[0, 3, 4, 0], sections=[0, 1]),
    dict(name="Waterfall", about="By the falling water: slow ringing fifths.", key="B", mode="lydian", tempo=70,
         motif=[(0, 2), (4, 2), (8, 4), (None, 8)], walk=[0, 1, 0, 4], sections=[0, 2]),
    # the overworld's story themes
    dict(name="Overworld1", about="The wide land, first theme.", key="C#", mode="major", tempo=96,
         motif=[(0, 2), (4, 2), (5, 1), (4, 1), (2, 2), (3, 2), (1, 6)], walk=[0, 3, 4, 0, 5, 3, 4, 4],
         sections=[0, 0, 2, 0], drums="walk"),
    dict(name="Overworld2", about="The wide land, second theme.", key="C#", mode="mixolydian", tempo=96,
         motif=[(4, 1), (5, 1), (7, 2), (4, 2), (6, 2), (5, 4), (None, 4)], walk=[0, 6, 3, 0], sections=[0, -2, 0, 1],
         drums="back", lead="pluck"),
    dict(name="Overworld1a", about="The wide land, first theme at dusk.", key="C#", mode="dorian", tempo=88,
         motif=[(0, 2), (4, 2), (5, 1), (4, 1), (2, 2), (3, 2), (1, 6)], walk=[0, 3, 0, 4], sections=[0, 2],
         drums="soft"),
    # the dungeons' rooms of note
    dict(name="BeforeBoss", about="Before the boss: a held pulse, waiting.", key="A", mode="phrygian", tempo=90,
         motif=[(0, 1), (None, 3), (1, 1), (None, 3)], walk=[0, 0, 1, 0], sections=[0, 0], drums="pulse"),
    dict(name="BeforeBossSwordless", about="Before the boss without a sword: the pulse alone.", key="A",
         mode="phrygian", tempo=90, motif=[(0, 1), (None, 7)], walk=[0, 1], sections=[None], drums="soft"),
    dict(name="Goal", about="The goal reached: a short fanfare.", key="D", mode="major", tempo=120,
         motif=[(0, 1), (2, 1), (4, 1), (7, 5), (None, 8)], walk=[0, 4], sections=[0], drums="march", once=True),
    dict(name="ItemRoom", about="A found treasure: a shining arpeggio.", key="E", mode="lydian", tempo=110,
         motif=[(0, 1), (2, 1), (4, 1), (6, 1), (7, 2), (4, 2)], walk=[0, 1], sections=[0, 2]),
    dict(name="AfterBoss", about="After the boss: a calm that rises.", key="D", mode="major", tempo=84,
         motif=[(0, 4), (1, 2), (2, 2), (4, 8)], walk=[3, 4, 0, 0], sections=[0, 2]),
    dict(name="Miniboss", about="A lesser boss: the bosses' rhythm, shorter.", key="E", mode="minor", tempo=140,
         motif=[(0, 1), (0, 1), (3, 2), (2, 1), (1, 1), (0, 2)], walk=[0, 5, 3, 4], sections=[0, 1], drums="boss"),
    dict(name="Boss", about="A dungeon's boss: the bosses' rhythm in full.", key="A", mode="minor", tempo=150,
         motif=[(0, 1), (7, 1), (6, 1), (4, 1), (3, 2), (4, 2)], walk=[0, 0, 5, 4, 0, 3, 5, 4],
         sections=[0, 0, 2, -1], drums="boss", lead="pluck"),
    dict(name="BossFinal", about="The last boss: the title's motif in the bosses' rhythm.", key="D", mode="minor",
         tempo=156, motif=TITLE, walk=[0, 5, 3, 4, 0, 5, 6, 4], sections=[0, 0, 2, -2], drums="bossfinal",
         lead="pluck", seed=13),
    dict(name="Brain", about="The thinking machine: a cold looping figure.", key="F#", mode="phrygian",
         tempo=128, motif=[(0, 1), (1, 1), (4, 1), (1, 1)], walk=[0, 1, 0, 5], sections=[0, 2], drums="pulse",
         lead="pluck"),
    dict(name="TowerPreview", about="The tower seen from afar: a tall slow line.", key="B", mode="dorian",
         tempo=72, motif=[(0, 4), (4, 4), (7, 8)], walk=[0, 3], sections=[0], once=True),
    dict(name="TowerRising", about="The tower rising: the line climbing.", key="B", mode="dorian", tempo=90,
         motif=[(0, 2), (2, 2), (4, 2), (7, 2)], walk=[0, 3, 4, 6], sections=[0, 2], drums="march", once=True),
    # adaptive: the world and each dungeon level
    dict(name="World", about="The overworld, before any boss falls.", key="C#", mode="major", tempo=96,
         motif=[(0, 2), (4, 2), (5, 1), (4, 1), (2, 2), (3, 2), (1, 6)], walk=[0, 3, 4, 0], sections=[0, 2],
         adaptive=True, drums=("walk", "back", "syncop")),
    dict(name="World2", about="The overworld, after some bosses.", key="C#", mode="mixolydian", tempo=96,
         motif=[(4, 2), (2, 2), (3, 1), (2, 1), (0, 2), (1, 8)], walk=[0, 6, 3, 4], sections=[0, 1, 0, 2],
         drums="back"),
    dict(name="World3", about="The overworld, near the end.", key="C#", mode="dorian", tempo=96,
         motif=[(0, 1), (2, 1), (4, 2), (6, 2), (4, 2), (3, 8)], walk=[0, 5, 3, 4], sections=[0, -1, 0, 1],
         drums="syncop"),
    dict(name="Dungeon", about="A cave: a low plodding line.", key="A", mode="dorian", tempo=76,
         motif=[(0, 3), (2, 1), (1, 4)], walk=[0, 3, 0, 6], sections=[0, -2], drums="soft", octave=4),
]
LEVELS = [
    ("Level1", 80, "dorian", [(0, 2), (2, 2), (3, 1), (2, 1), (0, 2)], [0, 3, 6, 0]),
    ("Level2", 120, "minor", [(0, 1), (4, 1), (3, 1), (4, 1), (7, 2), (4, 2)], [0, 5, 6, 4]),
    ("Level3", 88, "phrygian", [(0, 2), (1, 2), (0, 1), (6, 1), (4, 2)], [0, 1, 5, 0]),
    ("Level5", 100, "mixolydian", [(4, 1), (2, 1), (0, 2), (6, 2), (4, 2)], [0, 6, 3, 0]),
    ("Level6", 132, "minor", [(0, 1), (0, 1), (2, 1), (3, 1), (4, 1), (3, 1), (2, 2)], [0, 3, 4, 5]),
    ("Level7", 72, "dorian", [(0, 4), (3, 2), (2, 2), (None, 8)], [0, 3, 0, 4]),
    ("Level8", 110, "lydian", [(0, 1), (1, 1), (2, 1), (3, 1), (4, 4)], [0, 1, 4, 0]),
    ("Level9", 90, "phrygian", [(7, 2), (6, 1), (4, 1), (3, 2), (1, 2)], [0, 1, 3, 1]),
    ("LevelT", 104, "major", [(0, 1), (4, 1), (7, 2), (9, 2), (7, 2)], [0, 4, 5, 3]),
]
FIGURES = [("walk", "back", "syncop"), ("pulse", "busy", "march"), ("soft", "walk", "back")]
for i, (name, tempo, mode, motif, walk) in enumerate(LEVELS):
    SONGS.append(dict(name=name, about=f"A dungeon level ({name}).", key="A", mode=mode, tempo=tempo,
                      motif=motif, walk=walk, sections=[0, 2 if i % 2 else -1], adaptive=True,
                      drums=FIGURES[i % 3], lead="pluck" if i % 2 else "bell", seed=20 + i,
                      octave=4 if mode == "phrygian" else 5))


# Which bank holds each song's event; Master's load at start and stay.
BANKS = {
    "Master": ["Home", "Hello", "Fear", "Cryo", "CryoSegue", "Guitar", "SongOfTheSword", "Waterfall", "Outro",
               "Credits"],
    "Title": ["TitleTheme"],
    "Intro": ["Intro"],
    "Overworld": ["World", "World2", "World3", "Overworld1", "Overworld2", "Overworld1a"],
    "Dungeon": ["Dungeon"],
    "Boss": ["Boss", "Miniboss", "BeforeBoss", "BeforeBossSwordless", "AfterBoss", "Goal", "ItemRoom"],
    "BossFinal": ["BossFinal"],
    "Brain": ["Brain"],
    "SceneTowerPreview": ["TowerPreview"],
    "SceneTowerRising1": ["TowerRising"],
}
for level in LEVELS:
    BANKS[level[0]] = [level[0]]
BANK_HEADS = {
    "Master": "# Loaded at start for the whole run: the interface's chime and the music\n"
              "# the story may start anywhere.\nevent event:/UI/Chime\n  stem Chime.ogg\n",
}


def bank_event(plan):
    name = plan["name"]
    lines = [f"# {plan['about']}", f"event event:/{name}" + ("" if plan.get("once") else " loop")]
    if plan.get("adaptive"):
        lines += [f"  stem {name}_Key{k}.ogg Note1={k} Muffle" for k in range(12)]
        lines += [f"  stem {name}_Drum{d}.ogg DrumNote={d} Intensity Muffle" for d in (2, 3, 4)]
    elif plan.get("drums"):
        lines += [f"  stem {name}_Tune.ogg Muffle", f"  stem {name}_Drums.ogg Intensity Muffle"]
    else:
        lines += [f"  stem {name}.ogg Muffle"]
    return "\n".join(lines) + "\n"


def write_banks():
    folder = os.path.join(HERE, "..", "assets", "sounds", "banks")
    plans = {plan["name"]: plan for plan in SONGS}
    placed = [name for names in BANKS.values() for name in names]
    missing = sorted(set(plans) - set(placed))
    if missing:
        sys.exit("songs in no bank: " + ", ".join(missing))
    for bank, names in BANKS.items():
        text = BANK_HEADS.get(bank, "")
        text += "\n".join(bank_event(plans[name]) for name in names)
        with open(os.path.join(folder, bank + ".txt"), "w") as f:
            f.write(text)


def main():
    os.makedirs(OUT, exist_ok=True)
    names = set()
    for plan in SONGS:
        path = os.path.join(OUT, plan["name"] + ".song")
        names.add(os.path.basename(path))
        with open(path, "w") as f:
            f.write(song(plan))
    for old in os.listdir(OUT):
        if old.endswith(".song") and old not in names:
            os.remove(os.path.join(OUT, old))
    write_banks()
    return 0


if __name__ == "__main__":
    sys.exit(main())
