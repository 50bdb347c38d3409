#pragma once
// The local calendar time of a moment, in the same words on every platform.

#include <ctime>

namespace Kit {

// Fills out with the local time of when; false when the system cannot tell.
inline bool localTime(std::time_t when, std::tm& out)
{
#ifdef _WIN32
    return localtime_s(&out, &when) == 0;
#else
    return localtime_r(&when, &out) != nullptr;
#endif
}

}  // namespace Kit
