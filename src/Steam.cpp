// The community services.
#include "Steam.h"

namespace Kit {

// No community service is connected in this build: nothing is pending and
// nothing is sent.
void communityUpdate() {}

void communityAddStat(StatType stat, int amount) {}

}  // namespace Kit
