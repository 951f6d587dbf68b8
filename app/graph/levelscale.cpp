/*
 * Maps dB levels and sample words to colours, to y positions on the plot and to curves. Sample
 * words are read through SampleWholeDb, SampleSixtyFourths and the Overload and UnderRange flags,
 * and levels are clamped to MinDb..MaxDb. Curves are vectors of optional points, where an empty
 * point is a missing value. PenUpRuns splits them into runs for drawing, and SampleTicks marks
 * flagged samples.
 */
#include "app/graph/levelscale.h"

#include <cmath>

#include "app/graph/graphgeometry.h"

namespace graph {

TColor LevelColor(double level)
{
    // NaN fails both tests and gives black.
    if (level < MinDb)
        return ClMediumGrey;
    if (level > MaxDb)
        return ClMagenta;
    return ClBlack;
}

TColor SampleColor(uint16_t word)
{
    const int db = SampleWholeDb(word);
    // A set flag overrides the level, so a flagged sample is coloured even when its dB value is in
    // range.
    if (db < MinDb || (word & UnderRange))
        return ClMediumGrey;
    if (db > MaxDb || (word & Overload))
        return ClMagenta;
    return ClBlack;
}

TSampleLevel SampleLevelTenths(uint16_t word)
{
    // Sixty-fourths are rounded to tenths and can carry. Fraction 60 gives 631 >> 6 = 9, and 63
    // gives 10, which becomes one more dB with 0 tenths.
    TSampleLevel s{SampleWholeDb(word), (SampleSixtyFourths(word) * 10 + 31) >> 6};
    if (s.Tenths >= 10) {
        ++s.Db;
        s.Tenths = 0;
    }
    return s;
}

namespace {

int ClampedY(int db, int offset, int y1, int pixelsPerDb)
{
    // Below MinDb the point sits on y1. Above MaxDb, or at MaxDb with any fraction, it is pinned
    // to the top at y1 - (MaxDb - MinDb)·L.
    if (db < MinDb) {
        db = MinDb;
        offset = 0;
    } else if (db > MaxDb || (db == MaxDb && offset > 0)) {
        db = MaxDb;
        offset = 0;
    }
    return y1 - (db - MinDb) * pixelsPerDb - offset;
}

}  // namespace

std::optional<int> LevelY(double level, int y1, int pixelsPerDb)
{
    // Levels below 1 and NaN are missing, and anything above 1000 is drawn at the top.
    if (!(level >= 1.0))  // also NaN
        return std::nullopt;
    if (level > 1000.0)
        return ClampedY(MaxDb + 1, 0, y1, pixelsPerDb);
    const int db = static_cast<int>(level);
    // The fraction becomes up to four pixels, in fifths of a dB truncated; 62.7 gives db 62 and
    // offset 3.
    const int offset = static_cast<int>(5.0 * (level - db));
    return ClampedY(db, offset, y1, pixelsPerDb);
}

int SampleY(uint16_t word, int y1, int pixelsPerDb)
{
    const TSampleLevel s = SampleLevelTenths(word);
    // The offset is half the tenths, so 7 tenths give 3 pixels.
    return ClampedY(s.Db, s.Tenths / 2, y1, pixelsPerDb);
}

TCurve LevelCurve(std::span<const double> levels, int x0, int y1, int pixelsPerDb)
{
    TCurve curve;
    curve.reserve(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto y = LevelY(levels[i], y1, pixelsPerDb);
        curve.push_back(y ? TCurvePoint(QPoint(x0 + int(i), *y)) : std::nullopt);
    }
    return curve;
}

TCurve AverageCurve(std::span<const double> blockLevels, double tailLevel, int x0, int y1, int pixelsPerDb)
{
    TCurve curve;
    curve.reserve(blockLevels.size() + 1);
    bool penUp = true;
    for (size_t j = 0; j < blockLevels.size(); ++j) {
        const auto y = LevelY(blockLevels[j], y1, pixelsPerDb);
        if (!y) {
            curve.push_back(std::nullopt);
            penUp = true;
            continue;
        }
        // A run starts at the block's left edge and continues at block middles. With blocks 0..2
        // present, the points are x0, x0+15 and x0+25.
        curve.push_back(QPoint(x0 + 10 * int(j) + (penUp ? 0 : 5), *y));
        penUp = false;
    }
    // The tail is added only when the last block and the tail level are both present.
    if (!penUp) {
        const auto y = LevelY(tailLevel, y1, pixelsPerDb);
        if (y)
            curve.push_back(QPoint(x0 + 10 * int(blockLevels.size()), *y));
    }
    return curve;
}

TCurve SampleCurve(std::span<const uint16_t> samples, int x0, int y1, int pixelsPerDb)
{
    TCurve curve;
    curve.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // A rounded whole dB of 0 counts as a missing sample.
        if (SampleLevelTenths(samples[i]).Db == 0)
            curve.push_back(std::nullopt);
        else
            curve.push_back(QPoint(x0 + int(i), SampleY(samples[i], y1, pixelsPerDb)));
    }
    return curve;
}

std::vector<std::vector<QPoint>> PenUpRuns(const TCurve& curve)
{
    std::vector<std::vector<QPoint>> runs;
    bool penUp = true;
    // Missing points only mark the next present point as a run start, so no empty runs arise and a
    // run may hold a single point.
    for (const auto& point : curve) {
        if (!point) {
            penUp = true;
            continue;
        }
        if (penUp)
            runs.emplace_back();
        runs.back().push_back(*point);
        penUp = false;
    }
    return runs;
}

std::vector<TTick> SampleTicks(std::span<const uint16_t> samples, int x0, int y1, int pixelsPerDb)
{
    std::vector<TTick> ticks;
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint16_t w = samples[i];
        // Only flagged words get a tick; Overload wins when both flags are set.
        if (!(w & (Overload | UnderRange)))
            continue;
        const int x = x0 + int(i), y = SampleY(w, y1, pixelsPerDb);
        if (w & Overload)
            ticks.push_back({x, y, y + 10, ClMagenta});
        else
            ticks.push_back({x, y, y - 10, ClSkyBlue});
    }
    return ticks;
}

}  // namespace graph
