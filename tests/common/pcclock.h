#pragma once
#include "platform/core/pczone.h"

// The program's clock stands at an instant (Unix seconds) while the object lives.
struct ScopedPcClock {
    explicit ScopedPcClock(int64_t s)
    {
        platform::SetPcClockForTests([ms = s * 1000] { return ms; });
    }
    ~ScopedPcClock() { platform::SetPcClockForTests({}); }
};
