// Display metrics and the wall clock.
#include "Kit_display.h"

#include <sys/time.h>

namespace {

double (*_timeSource)() = nullptr;

}  // namespace

namespace Kit {

double time()
{
    if (_timeSource != nullptr) {
        return _timeSource();
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}

void setTimeSource(double (*source)())
{
    _timeSource = source;
}

}  // namespace Kit
