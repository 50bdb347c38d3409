#pragma once
// What tests reach of the input family's state beyond Input.h: the vote on
// the device in use starts over. Main thread only.

namespace inputtypes {

// No press counted, the keyboard in use.
void reset();

}  // namespace inputtypes
