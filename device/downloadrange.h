#pragma once
#include "data/tdatetime.h"
#include "data/timerules.h"

// The download's days are the station's, whatever the PC's zone: a PC ahead of the station, or
// a PC clock that once ran ahead, must not make a later download start after hours still
// missing.

// The station's current day (00:00) by the PC's clock.
TDateTime StationToday(TStationZone zone = StationZone());

// LastUpdate after a download of a range ending at rangeEnd in which every file came: the end,
// but never past the station's current day nor past the day of the newest hour file the device
// offered (newestHourFile; 0.0 when it offered none, and lastUpdate stays).
TDateTime LastUpdateAfterDownload(TDateTime rangeEnd, TDateTime stationToday, TDateTime newestHourFile,
                                  TDateTime lastUpdate);
