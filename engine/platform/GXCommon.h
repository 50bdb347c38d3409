#pragma once
// Messages for the player that cannot wait for the game's own interface
// (the window could not be made, the driver is too old).

namespace gx {

// Logs "title: message" and, where a desktop is present, also shows the text
// in a dialog and waits until the player closes it.
void MessageBox(const char* msg, const char* title);

}  // namespace gx
