#pragma once
// The base of the entity systems and the entity handle.
//
// System::Ent is the value handle through which systems, phases, effects,
// the area and the story work on one entity: the eid and direct pointers to
// its components, with the blank default of a kind standing in for a
// missing one, so code reads a handle's position or health without testing
// for null. It is built where it is needed, copied freely and owns nothing.
//
//   eager   the ten kinds nearly every system touches, fetched when the
//           handle is built and never refreshed: a component attached,
//           replaced or removed later is not seen through it
//   lazy    the nine rarer kinds, fetched on first use and cached (blank
//           defaults included) until clear(); their const forms look the
//           component up at every call
//
// Change a component through a handle only after checking that it is not
// blank (full()); a write into a blank default is reported at the end of
// the step in debug builds. Main thread only.

#include <cstdint>
#include <string>

#include "base/Kit_directions.h"

class AIComponent;
class AttackComponent;
class CollisionComponent;
class DialogueComponent;
class DoorComponent;
class ExitComponent;
class GearComponent;
class HealthComponent;
class InputComponent;
class ItemComponent;
class LightComponent;
class MoveComponent;
class NameComponent;
class PositionComponent;
class ProfileComponent;
class ReflectionComponent;
class RenderComponent;
class SecretComponent;
class ShadowComponent;
struct V3f;

class System {
public:
    // The base steps: the main loop calls tick once in every fixed step,
    // after the simulation systems, and animate once per frame.
    static void tick(double dt);
    static void animate(double dt, double alpha);

    class Ent {
    public:
        // Handles for eid 0, a freed eid or one out of range point at blank
        // defaults only.
        explicit Ent(uint32_t eid);

        // Empties the lazy caches.
        void clear();
        // One shared handle of eid 0, its lazy caches emptied at every call.
        static Ent& ZERO();

        // The lazy kinds: cached (non-const) or looked up every call (const).
        DialogueComponent& dialogue();
        DoorComponent& door();
        ExitComponent& exit();
        ItemComponent& item();
        LightComponent& light();
        NameComponent& name();
        ReflectionComponent& reflection();
        SecretComponent& secret();
        ShadowComponent& shadow();
        const DialogueComponent& dialogue() const;
        const DoorComponent& door() const;
        const ExitComponent& exit() const;
        const ItemComponent& item() const;
        const LightComponent& light() const;
        const NameComponent& name() const;
        const ReflectionComponent& reflection() const;
        const SecretComponent& secret() const;
        const ShadowComponent& shadow() const;

        // One kind of one entity, or its blank default, without a handle.
        static const ProfileComponent& getProfile(uint32_t eid);
        static const RenderComponent& getRender(uint32_t eid);
        static const PositionComponent& getPosition(uint32_t eid);
        static const InputComponent& getInput(uint32_t eid);
        static const MoveComponent& getMove(uint32_t eid);
        static const CollisionComponent& getCollision(uint32_t eid);
        static const HealthComponent& getHealth(uint32_t eid);
        static const AttackComponent& getAttack(uint32_t eid);
        static const AIComponent& getAI(uint32_t eid);
        static const GearComponent& getGear(uint32_t eid);
        static const DialogueComponent& getDialogue(uint32_t eid);
        static const DoorComponent& getDoor(uint32_t eid);
        static const ExitComponent& getExit(uint32_t eid);
        static const ItemComponent& getItem(uint32_t eid);
        static const LightComponent& getLight(uint32_t eid);
        static const NameComponent& getName(uint32_t eid);
        static const ReflectionComponent& getReflection(uint32_t eid);
        static const SecretComponent& getSecret(uint32_t eid);
        static const ShadowComponent& getShadow(uint32_t eid);

        // The way the entity faces: the first of the AI's wish, the move
        // direction, the last move direction (each only when not -1) and the
        // attack direction, taking only components that are not blank; -1
        // when none applies.
        CompassDir getAnyDir() const;
        // The same, turned to west or east when the entity stands still (no
        // move direction and no change of position since the last step).
        CompassDir getAttackDir() const;
        // Plays the animation, then next (loops -1 for ever), each in the
        // form the profile offers for the entity's facing; nothing for eid 0
        // or a blank render component.
        void setAnimation(const std::string& name, int loops, const std::string& next = "",
                          int nextLoops = 0) const;
        // The seconds one play of the named animation lasts for the entity
        // (its skin first), or of the current one without a name; 0 when
        // the profile has no such animation.
        float getAnimDuration(const std::string& name) const;
        float getAnimDuration() const;
        // Grows the collision box by margin, keeping it centred in y.
        void addCollisionMargin(const V3f& margin);

        // Destroys an entity with everything that hangs on it: its attack
        // box goes, entities it carries stop where they are, and the entities
        // it owns (by name component) are destroyed first, owned entities of
        // owned entities included. An ownership cycle is followed once.
        static void destroyNow(uint32_t eid);
        // The first creature (in AI order) whose profile gives
        // "health.explosionsSize"; 0 when none.
        static uint32_t findBoss();

        uint32_t eid;
        ProfileComponent* profile;
        RenderComponent* render;
        PositionComponent* position;
        InputComponent* input;
        MoveComponent* move;
        CollisionComponent* collision;
        HealthComponent* health;
        AttackComponent* attack;
        AIComponent* ai;
        GearComponent* gear;

    private:
        DialogueComponent* _dialogue = nullptr;
        DoorComponent* _door = nullptr;
        ExitComponent* _exit = nullptr;
        ItemComponent* _item = nullptr;
        LightComponent* _light = nullptr;
        NameComponent* _name = nullptr;
        ReflectionComponent* _reflection = nullptr;
        SecretComponent* _secret = nullptr;
        ShadowComponent* _shadow = nullptr;
    };
};
