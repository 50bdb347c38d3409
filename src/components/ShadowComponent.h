#pragma once
// The shadow sprites an entity casts from the lights of its area: eight
// sprites of its own (not from the pool), children of the entity sprite so
// that they move, flip and draw with it. The render system makes them and
// moves them with the lights. Main thread only.

#include <cstdint>
#include <vector>

#include "entity/Entity.h"

class Sprite;
class ValTree;

class ShadowComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 2;
    static constexpr int kSprites = 8;

    ShadowComponent();  // blank: disabled
    ShadowComponent(bool enabled, int offsetY);
    // From a template: enabled, "offsetY".
    explicit ShadowComponent(const ValTree& tree);
    // The sprites leave the entity sprite.
    ~ShadowComponent() override;
    // The component owns its sprites: a copy would free them twice.
    ShadowComponent(const ShadowComponent&) = delete;
    ShadowComponent& operator=(const ShadowComponent&) = delete;

    bool empty() const override;
    bool operator==(const ShadowComponent& other) const;

    // Makes the eight shadow sprites of the entity sprite once (nothing when
    // disabled or made already): its frame, black at half opacity, squashed
    // and flipped below its foot, blurred unless the graphics performance
    // level says otherwise. The count argument is kept for callers; always
    // eight are made.
    void allocSprites(int count, Sprite& entitySprite);
    void deallocSprites();
    void setVisible(bool visible);
    // Blurred programs (true) or the plain one.
    void enableShader(bool enable);

    bool enabled = false;
    std::vector<Sprite*> sprites;  // eight once made; owned
    int spriteCount = 0;           // 0 before they are made, 8 after
    int offsetY = 0;               // world units
};
