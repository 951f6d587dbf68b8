/*
 * Computes the day graph's layout and labels as plain functions of their arguments. These are the
 * vertical scale from the window height, the plot frame, print origin and scale, and the scroll
 * bar. They also include the coloured hour bands, axis labels and header captions. Hour ranges
 * arrive as five (from, to) pairs in which a negative from marks an absent pair. TDateTime is a
 * day count from 1899-12-30.
 */
#include "app/graph/graphgeometry.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "data/runtimetexts.h"

namespace graph {

int PixelsPerDbForHeight(int windowHeight)
{
    // Integer division: height 760 gives 4, and any height below 430 gives 1.
    return std::max(1, (windowHeight - 330) / 100);
}

int GraphPanelHeight(int pixelsPerDb)
{
    // For example, 4 pixels per dB gives 494.
    return 100 * pixelsPerDb + 94;
}

int VirtualWidth(int zoomLevel)
{
    return zoomLevel == 0 ? 1550 : 1320;
}

int PlotWidth(int zoomLevel)
{
    return zoomLevel == 0 ? 1440 : 1200;
}

TGraphFrame ComputeFrame(int originX, int originY, int zoomLevel, int pixelsPerDb)
{
    TGraphFrame f;
    f.DrawOriginX = originX;
    f.DrawOriginY = originY;
    // The plot lies 50 right of and 40 below the origin, and the extents end 60 and 45 beyond it.
    // From (0,0) at zoom 0 with 4 pixels per dB, PlotRect is (50,40,1490,440) and the extents are
    // (1550,485).
    f.PlotRect.Left = originX + 50;
    f.PlotRect.Top = originY + 40;
    f.PlotRect.Right = f.PlotRect.Left + PlotWidth(zoomLevel);
    f.PlotRect.Bottom = f.PlotRect.Top + 100 * pixelsPerDb;
    f.DrawExtentX = f.PlotRect.Right + 60;
    f.DrawExtentY = f.PlotRect.Bottom + 45;
    return f;
}

int PrintOriginY(int clipHeightDevice, double scaleY, int pixelsPerDb)
{
    // The plot's middle falls at origin + 40 + 50·L, so it lands 40 below the page middle. Device
    // height 3000 at scale 3 with L = 4 gives 500 - 200 = 300.
    return static_cast<int>(clipHeightDevice / scaleY * 0.5 - 50.0 * pixelsPerDb);
}

double PrintScale(int pageWidth, int pageHeight, const TGraphFrame& screen)
{
    // The same scale on both axes keeps the aspect; 10 units of margin are added to each extent.
    const double sx = double(pageWidth) / (screen.DrawExtentX - screen.DrawOriginX + 10);
    const double sy = double(pageHeight) / (screen.DrawExtentY - screen.DrawOriginY + 10);
    return std::min(sx, sy);
}

TScrollSetup ScrollBarSetup(int virtualWidth, int imageWidth)
{
    // An image at least as wide as the drawing gets a zero range.
    if (imageWidth >= virtualWidth)
        return {virtualWidth, virtualWidth};
    // The page is image²/virtual, and the range equals virtual - image. For virtual 1550 and image
    // 1000, page 645 gives maximum 1195 and range 550.
    const int page = int(int64_t(imageWidth) * imageWidth / virtualWidth);
    return {page, virtualWidth - imageWidth + page};
}

const int32_t* RangesForDay(bool isSunday, bool isHoliday, bool holidayAsSunday, const int32_t* weekdayRanges,
                            const int32_t* sundayRanges)
{
    return isSunday || (holidayAsSunday && isHoliday) ? sundayRanges : weekdayRanges;
}

bool HourInPairs(const int32_t* ranges, int hour, int firstPair, int lastPair)
{
    for (int i = firstPair; i <= lastPair; ++i) {
        const int from = ranges[2 * i], to = ranges[2 * i + 1];
        // Pair i is ranges[2i], ranges[2i+1] and is half-open. Pairs with a negative from, or with
        // to ≤ from, match no hour.
        if (from >= 0 && from <= hour && hour < to)
            return true;
    }
    return false;
}

std::vector<TBand> DayBands(const int32_t* ranges)
{
    std::vector<TBand> bands;
    // Pairs 0 and 1 are night bands and pairs 2..4 edge bands. x is in minutes (60 per hour), one
    // pixel per minute in the day view.
    for (int i = 0; i < 5; ++i) {
        const int from = ranges[2 * i], to = ranges[2 * i + 1];
        if (from < 0 || to <= from)
            continue;
        // The edge bands keep the night pen, so they carry a night-coloured outline.
        bands.push_back({60 * from, 60 * to, ClNight, i < 2 ? ClNight : ClEdge});
    }
    return bands;
}

namespace {

// Two parts [0, split) and [split, 1200) of a zoomed view, for hours h1 and h2.
std::vector<TBand> SplitBands(const int32_t* ranges, int h1, int h2, int split)
{
    std::vector<TBand> bands;
    const struct {
        int First, Last;
        TColor Color;
    } passes[] = {{0, 1, ClNight}, {2, 4, ClEdge}};
    for (const auto& pass : passes) {
        if (HourInPairs(ranges, h1, pass.First, pass.Last))
            bands.push_back({0, split, pass.Color, pass.Color});
        if (HourInPairs(ranges, h2, pass.First, pass.Last))
            bands.push_back({split, 1200, pass.Color, pass.Color});
    }
    return bands;
}

}  // namespace

std::vector<TBand> HourBands(const int32_t* ranges, int viewHour)
{
    // The hour view shows two hours of 600 pixels each; the second hour after 23 is 0.
    return SplitBands(ranges, viewHour, viewHour == 23 ? 0 : viewHour + 1, 600);
}

std::vector<TBand> MinuteBands(const int32_t* ranges, int viewHour, int viewMinute)
{
    int h2 = viewHour;
    // Only viewMinute 50 puts the last two minutes (split at pixel 1000) into the next hour. Any
    // other minute keeps viewHour for both parts.
    if (viewMinute == 50)
        h2 = viewHour == 23 ? 0 : viewHour + 1;
    return SplitBands(ranges, viewHour, h2, 1000);
}

QString DbLabel(int i)
{
    // i = 0 gives 130 and i = 10 gives " 30", in steps of 10.
    return QString::asprintf("%2d", 130 - 10 * i);
}

QString DayTimeLabel(int i)
{
    return QString::asprintf("%.2d:00", i);
}

QString HourTimeLabel(int viewHour, int i)
{
    // Four labels per hour, 15 minutes apart. From 23:00, i = 4 stays "24:00" and i = 5 wraps to
    // "00:15".
    int hour = viewHour + i / 4;
    const int minute = (i % 4) * 15;
    if (hour > 24 || (hour == 24 && minute > 0))
        hour -= 24;
    return QString::asprintf("%.2d:%.2d", hour, minute);
}

QString MinuteTimeLabel(int viewHour, int viewMinute, int i)
{
    // From 23:50, i = 10 gives "24:00" and i = 12 gives "00:02".
    const int minute = (viewMinute + i) % 60;
    int hour = viewHour + (viewMinute + i) / 60;
    if (hour == 24 && minute > 0)
        hour = 0;
    return QString::asprintf("%.2d:%.2d", hour, minute);
}

namespace {

QDate CalendarDate(TDateTime date)
{
    // floor sends a fractional day to its own date, including values before the epoch.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(date)));
}

}  // namespace

int DayOfWeek(TDateTime date)
{
    // Qt counts Monday = 1 to Sunday = 7, so Sunday becomes 1, Monday 2 and Saturday 7.
    return CalendarDate(date).dayOfWeek() % 7 + 1;
}

QString DateCaption(TDateTime date)
{
    const QDate d = CalendarDate(date);
    return QString::asprintf("%s, %d. %s %d", qUtf8Printable(WeekdayNames[DayOfWeek(date)]), d.day(),
                             qUtf8Printable(MonthNames[d.month()]), d.year());
}

QString StationCaption(const QString& name, int regionNumber, int stationNumber)
{
    // Numbers are zero-padded to three digits, for example " (007)" without a region and "
    // (012/007)" with one.
    if (regionNumber <= 0)
        return name + QString::asprintf(" (%.3d)", stationNumber);
    return name + QString::asprintf(" (%.3d/%.3d)", regionNumber, stationNumber);
}

}  // namespace graph
