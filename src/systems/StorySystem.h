#pragma once
// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
// Main thread only.

class StorySystem {
public:
    // One story step: dialogue input, statuses, the delay timer, then the
    // next queued action or a runnable story node.
    static void tick(double step);
};
