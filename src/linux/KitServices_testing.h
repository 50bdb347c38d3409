#pragma once
// What tests of the screens reach beyond the Linux services: a platform
// message box never stays up while the game's frames run here, so what the
// screens do while one shows can only be seen with one raised by hand.

namespace KitServicesTesting {

// While set, MsgBox::isDisplayed answers true.
void showMessageBox(bool shown);

}  // namespace KitServicesTesting
