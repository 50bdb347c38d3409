#pragma once
// An accelerometer sample. Nothing on the desktop makes these events; the
// record exists so that acceleration listeners can be made and exercised.

#include "runtime/GXEvent.h"

namespace gx {

struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

    Acceleration* getAcceleration() { return &_acc; }

protected:
    Acceleration _acc;
};

}  // namespace gx
