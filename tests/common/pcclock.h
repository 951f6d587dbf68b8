#pragma once
#include <cstdint>

#include "platform/core/pczone.h"

// The program's clock stands at an instant while the object lives.
class ScopedPcClock {
public:
    explicit ScopedPcClock(int64_t unixSeconds) { set(unixSeconds); }
    ~ScopedPcClock() { platform::SetPcClockForTests({}); }
    ScopedPcClock(const ScopedPcClock&) = delete;
    ScopedPcClock& operator=(const ScopedPcClock&) = delete;
    void set(int64_t unixSeconds)
    {
        platform::SetPcClockForTests([ms = unixSeconds * 1000] { return ms; });
    }
};
