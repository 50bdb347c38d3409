#pragma once
// What the tests reach of the game's actions.

namespace extensions_testing {

// The flicker table is drawn again at its next read, as at the start of a
// run.
void forgetFlickerTable();

}  // namespace extensions_testing
