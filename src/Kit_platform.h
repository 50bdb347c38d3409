#pragma once
// What the game says about itself and the system it runs on; each platform
// defines these (src/linux/KitServices.cpp).

namespace Kit {

const char* getProductName();
const char* getProductVersion();
const char* getOSVersion();

}  // namespace Kit
