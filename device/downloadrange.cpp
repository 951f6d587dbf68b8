/*
 * Works out the station's current day and how far LastUpdate may move after a download, capping
 * the range end at the earlier of that day and the newest hour file's day.
 */
#include "device/downloadrange.h"

#include <algorithm>

TDateTime StationToday(TStationZone zone)
{
    return DateOf(StationNow(zone));
}

TDateTime LastUpdateAfterDownload(TDateTime rangeEnd, TDateTime stationToday, TDateTime newestHourFile,
                                  TDateTime lastUpdate)
{
    if (newestHourFile == 0.0)
        return lastUpdate;
    const TDateTime bound = std::min(DateOf(stationToday), DateOf(newestHourFile));
    return DateOf(rangeEnd) > bound ? bound : rangeEnd;
}
