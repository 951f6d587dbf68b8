/*
 * Draws the Leq caption and the level curves of the day, two-hour and twelve-minute views onto a
 * TCanvas. It reads the samples and levels from a TGraphScene and the plot position from a
 * TGraphFrame. It keeps references to all three, so they must outlive it. Levels become curves of
 * optional points through the levelscale routines, and PenUpRuns splits them so gaps are not
 * bridged. Pen colour and width are left changed on the canvas.
 */
#include "app/graph/graphcurves.h"

#include <algorithm>
#include <vector>

#include "app/graph/graphgrid.h"
#include "data/runtimetexts.h"

using namespace graph;

TGraphCurves::TGraphCurves(TCanvas& canvas, const TGraphScene& scene, const TGraphFrame& frame)
    : Canvas(canvas), Scene(scene), Frame(frame)
{
}

// Gives 0 without an Leq function or when start lies outside the buffer. The count is cut to what
// remains: with 150000 samples, start 149990 and count 100 use 10 samples.
double TGraphCurves::Leq(int start, int count) const
{
    const int size = int(Scene.SampleBuffer.size());
    if (!Scene.Leq || start < 0 || start >= size)
        return 0.0;
    return Scene.Leq(Scene.SampleBuffer.data() + start, std::min(count, size - start));
}

void TGraphCurves::DrawCaption(int start, int count)
{
    DrawCaptionOf(Leq(start, count));
}

void TGraphCurves::DrawCaptionOf(double leq)
{
    Canvas.Font.Color = ClBlack;
    Canvas.Font.Bold = true;
    // The caption sits 15 right of the plot's left edge and 10 below the draw origin. Bold is
    // switched back off after it.
    Canvas.TextOut(Frame.PlotRect.Left + 15, Frame.DrawOriginY + 10, QString::asprintf(qUtf8Printable(FmtLeq3), leq));
    Canvas.Font.Bold = false;
}

void TGraphCurves::DrawCurve(const TCurve& curve)
{
    // Each run opens with MoveTo, so missing points leave a gap instead of a joining line.
    for (const auto& run : PenUpRuns(curve)) {
        Canvas.MoveTo(run.front().x(), run.front().y());
        for (size_t i = 1; i < run.size(); ++i)
            Canvas.LineTo(run[i].x(), run[i].y());
    }
}

void TGraphCurves::DrawAverage(int start, int blockSize, int tailSize, TColor color)
{
    // There are 120 blocks: 100 samples each span the hour view's 12000 samples, and 10 each span
    // the minute view's 1200.
    std::vector<double> blocks(120);
    for (int j = 0; j < 120; ++j)
        blocks[j] = Leq(start + blockSize * j, blockSize);
    // The tail is the last tailSize samples of the span, for example s + 12000 - 50 in the hour
    // view.
    const double tail = Leq(start + 120 * blockSize - tailSize, tailSize);
    Canvas.Pen.Color = color;
    // The average curve is one pixel wider than the caller's pen, and the width is restored
    // afterwards.
    Canvas.Pen.Width += 1;
    DrawCurve(AverageCurve(blocks, tail, Frame.PlotRect.Left, Frame.PlotRect.Bottom, Scene.PixelsPerDb));
    Canvas.Pen.Width -= 1;
}

void TGraphCurves::DrawDayCurve()
{
    if (!Scene.DayHasData) {
        DrawNoData(Canvas, Frame, 0);
        return;
    }
    // The day summer time ends has 25 hours of samples, all of them in its Leq.
    const TRepeatedHour* repeated = Scene.RepeatedHour;
    // CalcDayLeq is used only when the buffer holds at least 24 hours of samples. Otherwise the
    // caption covers the first 144000 samples.
    if (repeated && repeated->WallHour >= 0 && Scene.SampleBuffer.size() >= size_t(24 * SamplesPerHour))
        DrawCaptionOf(CalcDayLeq(Scene.SampleBuffer.data(), repeated));
    else
        DrawCaption(0, 144000);
    Canvas.Pen.Color = ClCurveBlue;
    // The day curve uses at most 1440 minute levels, one pixel each.
    DrawCurve(LevelCurve(Scene.MinuteLevels.first(std::min<size_t>(1440, Scene.MinuteLevels.size())),
                         Frame.PlotRect.Left, Frame.PlotRect.Bottom, Scene.PixelsPerDb));
}

void TGraphCurves::DrawHourCurves(int hour, std::span<double> hourLevels)
{
    if (!Scene.DayHasData) {
        DrawNoData(Canvas, Frame, 1);
        return;
    }
    // The hour view starts 6000 samples per hour in and covers two hours (12000 samples).
    const int s = hour * 6000;
    DrawCaption(s, 12000);
    const size_t n = std::min<size_t>(1200, hourLevels.size());
    // Each level is the Leq of 10 samples. It is written into the caller's span, so the caller
    // keeps the levels it drew.
    for (size_t i = 0; i < n; ++i)
        hourLevels[i] = Leq(s + 10 * int(i), 10);
    Canvas.Pen.Color = ClCurveGreen;
    DrawCurve(LevelCurve(hourLevels.first(n), Frame.PlotRect.Left, Frame.PlotRect.Bottom, Scene.PixelsPerDb));
    if (Scene.Average)
        DrawAverage(s, 100, 50, ClCurveBlue);
}

void TGraphCurves::DrawMinuteCurves(int hour, int minute)
{
    if (!Scene.DayHasData) {
        DrawNoData(Canvas, Frame, 2);
        return;
    }
    // 100 samples per minute: 10:30 starts at sample 63000, and 1200 samples cover twelve minutes.
    // Outside the buffer the sample span is empty.
    const int s = hour * 6000 + minute * 100;
    DrawCaption(s, 1200);
    const int size = int(Scene.SampleBuffer.size());
    const auto samples =
        s >= 0 && s < size ? Scene.SampleBuffer.subspan(s, std::min(1200, size - s)) : std::span<const uint16_t>();
    const int x0 = Frame.PlotRect.Left, y1 = Frame.PlotRect.Bottom;
    for (const TTick& tick : SampleTicks(samples, x0, y1, Scene.PixelsPerDb)) {
        // Ticks are drawn first so the red curve lies over them.
        Canvas.Pen.Color = tick.Color;
        Canvas.MoveTo(tick.X, tick.FromY);
        Canvas.LineTo(tick.X, tick.ToY);
    }
    Canvas.Pen.Color = ClCurveRed;
    DrawCurve(SampleCurve(samples, x0, y1, Scene.PixelsPerDb));
    if (Scene.Average)
        DrawAverage(s, 10, 5, ClCurveGreen);
}
