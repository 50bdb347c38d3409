// Game pads on Windows: the window layer's joysticks. Debian's source of the
// input library is repacked without its DirectInput back end, so the input
// library is not built for Windows and the pads have no force feedback here.
#include "play/DesktopJoysticks.h"

std::unique_ptr<JoystickSource> JoystickSource::createDesktop()
{
    return createWindowJoysticks();
}
