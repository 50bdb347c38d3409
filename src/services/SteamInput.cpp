// Steam-managed controllers through the service's controller interface.
#include "services/SteamInput.h"

#include "steam/SteamApi.h"

namespace {

// Looked up afresh on each call and never cached, so every caller tests the pointer it is about to
// use and copes with an interface that appears or goes away during the run.
ISteamController* controllerInterface()
{
    return static_cast<ISteamController*>(SteamInternal_FindInterface(kSteamControllerVersion));
}

}  // namespace

namespace SteamInput {

bool exists()
{
    return controllerInterface() != nullptr;
}

void init()
{
    if (ISteamController* c = controllerInterface()) {
        c->Init();
    }
}

void shutdown()
{
    if (ISteamController* c = controllerInterface()) {
        c->Shutdown();
    }
}

void runFrame()
{
    if (ISteamController* c = controllerInterface()) {
        c->RunFrame();
    }
}

int connected(uint64_t* handles)
{
    // The service writes into the caller's array without being told its size, so handles needs
    // room for kMaxControllers values; the build stops if the two maximums ever differ.
    static_assert(kMaxControllers == STEAM_CONTROLLER_MAX_COUNT, "the service's maximum");
    ISteamController* c = controllerInterface();
    // With no interface the count is 0 and handles is left unwritten, so read only the first
    // entries up to the count.
    return c != nullptr ? c->GetConnectedControllers(handles) : 0;
}

void showBindingPanel(uint64_t controller)
{
    if (ISteamController* c = controllerInterface()) {
        c->ShowBindingPanel(controller);
    }
}

uint64_t actionSetHandle(const std::string& name)
{
    ISteamController* c = controllerInterface();
    // 0 doubles as the answer when there is no interface, so a 0 obtained then says nothing about
    // the name.
    return c != nullptr ? c->GetActionSetHandle(name.c_str()) : 0;
}

void activateActionSet(uint64_t controller, uint64_t set)
{
    if (ISteamController* c = controllerInterface()) {
        c->ActivateActionSet(controller, set);
    }
}

uint64_t digitalActionHandle(const std::string& name)
{
    ISteamController* c = controllerInterface();
    return c != nullptr ? c->GetDigitalActionHandle(name.c_str()) : 0;
}

Digital digitalAction(uint64_t controller, uint64_t action)
{
    ISteamController* c = controllerInterface();
    if (c == nullptr) {
        return Digital{false, false};
    }
    const ControllerDigitalActionData_t data = c->GetDigitalActionData(controller, action);
    return Digital{data.bState, data.bActive};
}

void hapticPulse(uint64_t controller, Pad pad, unsigned short microseconds)
{
    if (ISteamController* c = controllerInterface()) {
        // Any value other than kLeftPad selects the right pad.
        c->TriggerHapticPulse(controller, pad == kLeftPad ? k_ESteamControllerPad_Left : k_ESteamControllerPad_Right,
                              microseconds);
    }
}

}  // namespace SteamInput
