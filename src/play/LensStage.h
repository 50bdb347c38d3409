#pragma once
// What the camera stack needs of the play scene, handed down to it: the
// nodes its cameras move, the parent of its render texture, the window's
// rounding, the focus the follow effect leans to, the shadows to make anew
// and the debug lines of the frame. Installed when the play scene's tree is
// built. Main thread only.

class LensStage {
public:
    static void install();
    // The camera's debug lines for the frame (render debug levels 1 to 3).
    static void writeDebugLabels();
};
