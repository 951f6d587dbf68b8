#include "device/downloadrange.h"

#include <algorithm>

#include "platform/core/pczone.h"

TDateTime StationToday(TStationZone zone)
{
    const int64_t now = FloorDiv(platform::CurrentUnixMs(), 1000);
    return DateOf(UnixToLocalDateTime(uint32_t(now), zone));
}

TDateTime LastUpdateAfterDownload(TDateTime rangeEnd, TDateTime stationToday, TDateTime newestHourFile,
                                  TDateTime lastUpdate)
{
    if (newestHourFile == 0.0)
        return lastUpdate;
    const TDateTime bound = std::min(DateOf(stationToday), DateOf(newestHourFile));
    return DateOf(rangeEnd) > bound ? bound : rangeEnd;
}
