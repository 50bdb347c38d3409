#pragma once
// What tests reach of the pickups' state: when a refused purchase last
// sounded (Kit::time seconds), so the three-second rest can be shown.
// Main thread only.

namespace GearSystemTesting {

double& lastRefusal();

}  // namespace GearSystemTesting
