/*
 * Works out how the graph's view window moves. A click on the plot zooms in one level, or from the
 * twelve-minute view back to the whole day. The step functions shift the window by an hour or ten
 * minutes and wrap across midnight. Each of these works on a copy and returns it with a DayStep of
 * -1, 0 or 1 for the caller to apply. TakePickedTime changes the view in place and reports whether
 * it changed.
 */
#include "app/graph/viewnavigation.h"

#include <algorithm>

namespace graph {

TViewMove ZoomClick(const TViewWindow& view, int p)
{
    TViewMove move{view, 0};
    TViewWindow& v = move.View;
    switch (view.ZoomLevel) {
    case 0:
        // The right edge (column 1440) has no hour of its own: it zooms into hour 23.
        v = {1, std::clamp(p / 60, 0, 23), 0};
        break;
    case 1: {
        // Each hour of the two-hour view is 600 columns and each ten minutes 100 columns. For
        // example, p = 750 gives q = 1 and minute (150 / 100) * 10 = 10.
        const int q = std::clamp(p / 600, 0, 2);
        v.ZoomLevel = 2;
        v.ViewHour += q;
        v.ViewMinute = ((p - 600 * q) / 100) * 10;
        // A view starting at 23:00 reaches past midnight, so the hour wraps and the caller is told
        // to move to the next day.
        if (v.ViewHour >= 24) {
            v.ViewHour -= 24;
            move.DayStep = 1;
        }
        break;
    }
    // Only the zoom level changes here; hour and minute stay as they were.
    default: v.ZoomLevel = 0; break;
    }
    return move;
}

TViewMove StepHour(const TViewWindow& view, int direction)
{
    TViewMove move{view, 0};
    TViewWindow& v = move.View;
    if (direction < 0) {
        if (--v.ViewHour < 0) {
            v.ViewHour += 24;
            move.DayStep = -1;
        }
    } else if (++v.ViewHour >= 24) {
        v.ViewHour -= 24;
        move.DayStep = 1;
    }
    return move;
}

TViewMove StepTenMinutes(const TViewWindow& view, int direction)
{
    TViewMove move{view, 0};
    TViewWindow& v = move.View;
    if (direction < 0) {
        v.ViewMinute -= 10;
        if (v.ViewMinute < 0) {
            v.ViewMinute = 50;
            if (--v.ViewHour < 0) {
                v.ViewHour += 24;
                move.DayStep = -1;
            }
        }
    } else {
        v.ViewMinute += 10;
        if (v.ViewMinute >= 60) {
            v.ViewMinute = 0;
            if (++v.ViewHour >= 24) {
                v.ViewHour -= 24;
                move.DayStep = 1;
            }
        }
    }
    return move;
}

bool TakePickedTime(TViewWindow& view, int hour, int minute)
{
    if (view.ZoomLevel == 1) {
        if (hour == view.ViewHour)
            return false;
        view.ViewHour = hour;
        return true;
    }
    if (view.ZoomLevel == 2) {
        // The twelve-minute view starts on a ten-minute boundary, so 12:47 is taken as 12:40.
        minute = minute / 10 * 10;
        if (minute == view.ViewMinute && hour == view.ViewHour)
            return false;
        view.ViewHour = hour;
        view.ViewMinute = minute;
        return true;
    }
    return false;
}

}  // namespace graph
