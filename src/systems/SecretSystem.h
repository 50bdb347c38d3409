#pragma once
// Secrets: the secret walls that bombs and spirit items break open into a
// passage to the neighbouring area, the sky paths that show as the hero
// comes near, and the exits hidden under rock. Entities with a
// SecretComponent, worked on by the explosion damage, the item uses and the
// area's creation; once per step the secret sprites fade by the hero's
// distance, the music muffles near a secret, and a minute past eleven
// (morning or night, local time) earns an achievement.
//
// Files: SecretSystem.cpp (breaking walls and the sides of the area),
// SecretSystem_reveal.cpp (hidden exits, revealing, the step). Main thread
// only.

#include <cstdint>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"

class Area;

class SecretSystem {
public:
    // The mean position of every secret entity on that straight side of the
    // area (seen from the area's middle); (0, 0, 0) when none. The door type
    // is not looked at.
    static V3f getCenterpoint(CompassDir dir, DoorType type);
    // Breaks the bombable, kilobombable and spirit secrets of the side: one
    // without a collision box goes at once, the others crumble into debris
    // that lies under everything and lose their box and secret before the
    // next step. True when any was broken.
    static bool deleteSecretEntities(CompassDir dir);
    // Re-frames the wall sprites that now border debris, so the broken
    // wall's edges close up.
    static void convertNearbyEntities(CompassDir dir);
    // Opens the secret walls of that door type lying strictly within radius
    // of pos (x and y), at most four sides, each whose passage leads to an
    // area and is not open yet: both sides' doors become open secrets, the
    // tiles turn to debris, the wall crumbles. True when one opened.
    static bool openSecretWall(const V3f& pos, int radius, DoorType type);
    // Shows a hidden exit when mask meets the exit's collision mask: the
    // sprite at full opacity, the stairs opened, the companion's remark and
    // a shake. False for no exit, one shown already, or a mask that misses.
    static bool openHiddenExit(uint32_t exitEid, uint64_t mask);
    // Some secret that a reveal would show is left (kilobombable ones never
    // show).
    static bool canRevealSecrets();
    // Fades in the area's hidden exits (true when one showed) and, except
    // in the last boss's area, every secret wall still hidden.
    static bool revealSecrets(Area& area);
    // Once per step.
    static void tick(double step);

    // The achievement of the hour, and when it is looked at.
    static constexpr AchievementType kTimeOfDayAchievement = 31;
    static constexpr int kTimeOfDayTicks = 3600;
};
