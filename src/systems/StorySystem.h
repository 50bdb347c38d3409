#pragma once
// The story runner: each fixed step it handles a dialogue that waits for the
// player, counts down its delay, and either runs the front queued action or
// picks one runnable node of the story script ("Story.txt") at random and
// queues its actions. It keeps the story data (which nodes have run, saved
// with the game), the one-step statuses that systems report, and answers
// whether a named node could run now.
//
// A node leaves the running set the moment it is queued: its name gets a
// non-zero story value ("noSave" -1, "saveOnComplete" -2,
// "saveOnMusicComplete" -3, else 1). Only positive values are saved, so a
// node marked below 0 runs again after loading. Queued actions wait for the
// area or level they belong to. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "entity/System.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"

class Area;
struct V3i;

class StorySystem {
public:
    // One story step of dt seconds.
    static void tick(double step);
    // Reads the story script again and keeps the nodes of level z that have
    // not run (a new or loaded game, and every arrival on another level).
    static void load(int z);

    // The story's named values as a saved game keeps them: getAllData
    // empties out and copies every named value above 0 (marks below 0 are
    // never saved); setAllData replaces them all.
    static void getAllData(std::map<std::string, int>& out);
    static void setAllData(const std::map<std::string, int>& values);
    // Forgets the story state: nodes, data, queued actions and their areas,
    // statuses, dialogue lines and any wait; the timer goes to 0. The
    // verbosity and the name of the last node stay.
    static void clear();
    // The name has a non-zero story value.
    static bool has(const std::string& name);

    // Some queued action belongs to the current area.
    static bool isRunningActions();
    // A dialogue waits for the player.
    static bool isWaitingForInput();
    // The area was completed: every node that ran there and is to be saved
    // on completion counts as done.
    static void onCompletion(const V3i& area);
    // The music completed: every node waiting for that counts as done.
    static void onMusicCompletion();
    // One-step events that other systems report ("bombExploding", ...):
    // the story's step sees them and forgets them at its end. An empty name
    // is ignored; false for a status not reported since.
    static void setStatus(const std::string& name, bool value);
    // The status of a named entity: its name in lower case followed by the
    // text. Nothing for eid 0, an empty text or an entity without a name.
    static void setStatus(uint32_t eid, const std::string& status, bool value);
    static bool getStatus(const std::string& name);

    // Whether a node of that name could run in the area now, tried in file
    // order against the statuses in a step of dt seconds. With mark, the
    // first that can run is marked as run (its actions are not queued).
    static bool canRunAction(const std::string& name, Area& area, double dt,
                             const std::map<std::string, bool>& statuses, bool mark);
    // The same as a question outside the step: a step of 0 s (so nodes that
    // idle, wait for uptime or spawn never pass) and only the statuses
    // "manual" and "flux-" with the running transition's word.
    static bool canRunAction(const std::string& name, Area& area, double dt, bool mark);
    static bool canRunAction(const std::string& name, Area& area, bool mark);

    // The delay before the next action: grow it, drop it, or drop it with
    // every queued action.
    static void delay(double seconds);
    static void clearTimer();
    static void cancelAllActions();

    // Whether the runner knows an action word of the script: one of the
    // story's actions, or a wait the runner holds the queue for ("idle",
    // "uptime", "near"). Other words are dropped unrun.
    static bool knowsAction(const std::string& word);
    // Gives an action word its handler (replacing one it had). The actions
    // that start transitions or schedule on the game's clock live with the
    // transitions and are added from there (StoryActions::install).
    static void addAction(const std::string& word, void (*action)(const std::string& argument));
    // The story spawned into the area: no spawning rule runs there again
    // until the story has spawned somewhere else.
    static void spawnedIn(const V3i& area);

    // Above 0: the story's debug overlay and alerts.
    static int getVerbosity();
    static void setVerbosity(int level);

    // Forgets the speakers and clears the text of every dialogue box.
    static void clearDialogue();
    // The same, and drops the queued lines and the delay and hides every
    // box; a wait for the player is not ended.
    static void cancelAllDialogue();
    // Places the entity's speech box over its sprite (under it near the top
    // of the area) for this frame, gliding half way there from where it
    // stood, kept inside the area while no transition runs (fluxing) and
    // its pointer aimed at the speaker. Nothing for a hidden box.
    static void moveDialogue(System::Ent& ent, bool fluxing);

    // Where a speech box goes in one frame, in world units of the game
    // layer: over its speaker (sprite at speaker) by the box's lift, or
    // under it when the speaker stands above 0.65 of the area's height H,
    // the pointer then turned up; a full box at half the height. While no
    // transition runs the box stays inside the area (W by H) with margins
    // that grow as the camera zooms in (zoom). From a place other than the
    // origin (now) it goes half way. Whole units.
    struct DialoguePlace {
        gx::Vec2 box;
        gx::Vec2 pointer;
        bool below = false;
    };
    static DialoguePlace placeDialogue(const gx::Vec2& speaker, const gx::Size& box, const gx::Size& pointer,
                                       float lift, bool full, float W, float H, float zoom, bool fluxing,
                                       const gx::Vec2& now);
};
