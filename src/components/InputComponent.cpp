#include "components/InputComponent.h"

InputComponent::InputComponent()
{
    states.fill(kUp);
    pressTimes.fill(-1.0);
    releaseTimes.fill(-1.0);
}

bool InputComponent::empty() const
{
    return !active;
}

bool InputComponent::operator==(const InputComponent& o) const
{
    return active == o.active && states == o.states && pressTimes == o.pressTimes &&
           releaseTimes == o.releaseTimes && cooldowns == o.cooldowns &&
           doubleTapLock == o.doubleTapLock && uses == o.uses && useLimits == o.useLimits &&
           flags == o.flags;
}
