/*
 * Tests the pure mapping functions behind the graph: levels and 16-bit sample words to y positions
 * and colours, and level arrays to point lists in which a missing point lifts the pen. A sample
 * word, built with Word, holds whole dB in its high byte, 64ths of a dB above two flag bits, and
 * the Overload and UnderRange flags. The curve builders return one optional point per input, and
 * PenUpRuns cuts the points into drawable runs at each empty entry.
 */
#include <gtest/gtest.h>

#include "app/graph/canvas.h"
#include "app/graph/graphgeometry.h"
#include "app/graph/levelscale.h"
#include "app/graph/graphsamples.h"

using namespace graph;

TEST(LevelScale, YOfLevelsWithOffsetsAndClamps)
{
    // Each pixel height per dB is checked against the same rules: the y of 30 dB is the bottom
    // line, each whole dB above it is L pixels, and the fraction adds a small offset of its own.
    for (int L : {1, 4, 7}) {
        const int y1 = 40 + 100 * L;
        EXPECT_EQ(LevelY(63.55, y1, L), y1 - 33 * L - 2) << L;
        EXPECT_EQ(LevelY(63.0, y1, L), y1 - 33 * L);
        EXPECT_EQ(LevelY(63.99, y1, L), y1 - 33 * L - 4);
        EXPECT_EQ(LevelY(127.0, y1, L), y1 - 97 * L);
        EXPECT_EQ(LevelY(127.5, y1, L), y1 - 97 * L);
        EXPECT_EQ(LevelY(160.0, y1, L), y1 - 97 * L);
        // Levels from 1.0 up to 30 are drawn on the bottom line, while levels below 1.0 (including
        // zero and negative ones) give no point at all.
        EXPECT_EQ(LevelY(30.0, y1, L), y1);
        EXPECT_EQ(LevelY(29.8, y1, L), y1);
        EXPECT_EQ(LevelY(1.0, y1, L), y1);
        EXPECT_FALSE(LevelY(0.0, y1, L));
        EXPECT_FALSE(LevelY(0.9, y1, L));
        EXPECT_FALSE(LevelY(-5.0, y1, L));
    }
}

TEST(LevelScale, YOfSampleWordsWithTenthsCarry)
{
    const int L = 3, y1 = 340;
    // Levels outside 30..127 dB clamp here too: 140 dB to the top and 12 dB to the bottom. An
    // overload word at 0 dB still gets a point on the bottom line.
    EXPECT_EQ(SampleY(Word(140, 0), y1, L), y1 - 97 * L);
    EXPECT_EQ(SampleY(Word(12, 0), y1, L), y1);
    EXPECT_EQ(SampleY(Word(0, 0, Overload), y1, L), y1);
    // 59 63/64 rounds to ten tenths: the next whole dB without offset.
    EXPECT_EQ(SampleY(Word(59, 63), y1, L), y1 - 30 * L);
    // Half a dB: five tenths, offset 2.
    EXPECT_EQ(SampleY(Word(60, 32), y1, L), y1 - 30 * L - 2);
    EXPECT_EQ(SampleY(Word(127, 32), y1, L), y1 - 97 * L);

    // 63 + 63/64 dB rounds to 64.0; the fraction is rounded to tenths, here 6/64 = 0.094 becomes
    // one tenth, and an UnderRange flag does not change the tenths.
    EXPECT_EQ(SampleLevelTenths(Word(63, 63)).Db, 64);
    EXPECT_EQ(SampleLevelTenths(Word(63, 63)).Tenths, 0);
    EXPECT_EQ(SampleLevelTenths(Word(29, 32, UnderRange)).Tenths, 5);
    EXPECT_EQ(SampleLevelTenths(Word(70, 6)).Tenths, 1);
}

TEST(LevelScale, Colours)
{
    EXPECT_EQ(LevelColor(29.99), ClMediumGrey);
    EXPECT_EQ(LevelColor(0.0), ClMediumGrey);
    EXPECT_EQ(LevelColor(30.0), ClBlack);
    EXPECT_EQ(LevelColor(127.0), ClBlack);
    EXPECT_EQ(LevelColor(127.01), ClMagenta);
    EXPECT_EQ(SampleColor(Word(29, 63)), ClMediumGrey);
    // UnderRange wins over Overload: a word with both flags is grey, Overload alone is magenta.
    EXPECT_EQ(SampleColor(Word(60, 0, UnderRange)), ClMediumGrey);
    EXPECT_EQ(SampleColor(Word(60, 0, UnderRange | Overload)), ClMediumGrey);
    EXPECT_EQ(SampleColor(Word(60, 0, Overload)), ClMagenta);
    EXPECT_EQ(SampleColor(Word(128, 0)), ClMagenta);
    // 127 + 63/64 dB is still black, although its tenths would carry into 128.
    EXPECT_EQ(SampleColor(Word(127, 63)), ClBlack);
    EXPECT_EQ(ToQColor(ClSkyBlue), QColor(166, 202, 240));
}

TEST(LevelCurves, MissingPointsLiftThePen)
{
    const double levels[] = {50, 51, 0.0, 60, 0.0, 0.0, 70, 71, 72};
    // One point per level at x = 100 + i. 51 dB is 21 dB above 30, so at 2 pixels per dB it lies
    // at 500 - 42.
    const TCurve curve = LevelCurve(levels, 100, 500, 2);
    ASSERT_EQ(curve.size(), 9u);
    EXPECT_EQ(curve[1], QPoint(101, 500 - 21 * 2));
    EXPECT_FALSE(curve[2]);
    // The gaps at indexes 2, 4 and 5 give three runs: {50, 51}, {60} alone at x 103, and {70, 71,
    // 72}.
    const auto runs = PenUpRuns(curve);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 2u);
    // A single valid point between gaps draws nothing: a run of one.
    EXPECT_EQ(runs[1].size(), 1u);
    EXPECT_EQ(runs[1][0].x(), 103);
    EXPECT_EQ(runs[2].size(), 3u);
    EXPECT_EQ(runs[2].back(), QPoint(108, 500 - 42 * 2));
}

TEST(LevelCurves, AverageRunsStartAtBlockEdgesAndEndAtTheRightEdge)
{
    // Twelve blocks per 10 pixels... rather, 120 blocks each 10 pixels wide span 1200 pixels. A
    // point normally sits at its block's centre (i * 10 + 5), a run's first point at its block's
    // left edge. With a positive closing level, an extra point at the right edge (x 1250) carries
    // that level: 65 dB is 35 pixels above the bottom.
    std::vector<double> blocks(120, 60.0);
    TCurve full = AverageCurve(blocks, 65.0, 50, 140, 1);
    ASSERT_EQ(full.size(), 121u);
    EXPECT_EQ(full[0]->x(), 50);
    EXPECT_EQ(full[1]->x(), 65);
    EXPECT_EQ(full[119]->x(), 50 + 1195);
    EXPECT_EQ(*full[120], QPoint(1250, 140 - 35));

    blocks[10] = 0.0;
    blocks[119] = 0.0;
    // Block 10 missing ends the first run, so block 11 starts a new one at its left edge, 110.
    // With block 119 missing there is no closing point either.
    const TCurve gapped = AverageCurve(blocks, 65.0, 50, 140, 1);
    ASSERT_EQ(gapped.size(), 120u);  // last block missing: no line to the edge
    EXPECT_FALSE(gapped[10]);
    EXPECT_EQ(gapped[11]->x(), 50 + 110);  // starts a run: left edge of its block
    EXPECT_EQ(gapped[12]->x(), 50 + 125);

    std::vector<double> ok(120, 60.0);
    // A closing level of 0.0 counts as missing, so the curve stops at the last block's centre.
    EXPECT_EQ(AverageCurve(ok, 0.0, 50, 140, 1).size(), 120u);  // missing tail
}

TEST(LevelCurves, RawSamplesAndTicks)
{
    const uint16_t samples[] = {
        Word(60, 0), Word(0, 0, Overload), Word(0, 0), Word(20, 0, UnderRange), Word(140, 0, Overload | UnderRange),
        Word(0, 63)};
    const int L = 1, y1 = 140;
    // SampleCurve puts one point per word at x = 50 + i. Words at 0 dB give no point (with or
    // without Overload), while under-range and out-of-scale levels are clamped into the plot.
    const TCurve curve = SampleCurve(samples, 50, y1, L);
    EXPECT_EQ(curve[0], QPoint(50, y1 - 30));
    EXPECT_FALSE(curve[1]);
    EXPECT_FALSE(curve[2]);
    EXPECT_EQ(curve[3], QPoint(53, y1));
    EXPECT_EQ(curve[4], QPoint(54, y1 - 97));
    EXPECT_EQ(curve[5], QPoint(55, y1));  // 0 63/64 carries into 1 dB: present, clamped
    // Only the three flagged words get ticks, each 10 pixels long from the curve's y: Overload
    // points down in magenta, UnderRange points up in sky blue. A word with both flags gets a
    // single magenta tick.
    const auto ticks = SampleTicks(samples, 50, y1, L);
    ASSERT_EQ(ticks.size(), 3u);
    // Overload at 0 dB still gets its tick, on the 30-dB line, pointing down.
    EXPECT_EQ(ticks[0], (TTick{51, y1, y1 + 10, ClMagenta}));
    EXPECT_EQ(ticks[1], (TTick{53, y1, y1 - 10, ClSkyBlue}));
    EXPECT_EQ(ticks[2], (TTick{54, y1 - 97, y1 - 87, ClMagenta}));
}
