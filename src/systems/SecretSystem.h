#pragma once
// Secrets: hidden passages and what reveals them.
// Main thread only.

class SecretSystem {
public:
    // Checks the area's secrets for this step.
    static void tick(double step);
};
