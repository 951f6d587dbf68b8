/*
 * Draws lines, rectangles and text on a Qt paint device in logical coordinates, which ScaleX and
 * ScaleY turn into device pixels. When the device is a 32-bit QImage with pixel ratio 1, no
 * clipping and no transform, the constructor keeps its pixel pointer. Thin lines, small fills,
 * rectangle borders and text backgrounds are then written straight into memory. Everything else
 * goes through the QPainter. MoveTo and LineTo share the logical pen position, and ApplyFont
 * caches the last font given to the painter.
 */
#include "app/graph/canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdlib>

#include "platform/core/vectorstate.h"

QColor ToQColor(TColor color)
{
    // TColor keeps red in the lowest byte, then green, then blue, so 0x0000FF is pure red.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color)
{
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

namespace {

constexpr int64_t LargeFillPixels = 4096;

uint32_t Argb(TColor color)
{
    // Reorders TColor into the opaque 0xAARRGGBB word of a 32-bit image pixel. For example,
    // 0x1030F8 becomes 0xFFF83010.
    return 0xFF000000u | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

bool WritableImage(QPaintDevice* device)
{
    // Only these formats at a 1:1 ratio store device pixel (x, y) as the uint32 at column x of row
    // y, which PixelFill relies on.
    if (device->devType() != QInternal::Image)
        return false;
    const auto* image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)
           && image->devicePixelRatio() == 1.0;
}

// Bresenham's points from a to b, b itself excluded.
template <typename Plot>
void ForEachLinePoint(int ax, int ay, int bx, int by, Plot plot)
{
    // dx is kept positive and dy negative. Each step moves x, y or both. From (0,0) to (3,1) the
    // points are (0,0), (1,0) and (2,1).
    const int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
    const int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
    int err = dx + dy;
    int x = ax, y = ay;
    // The loop stops on reaching b, so b is never plotted and a == b plots nothing.
    while (x != bx || y != by) {
        plot(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

TCanvas::TCanvas(QPaintDevice* device) : Painter(device)
{
    // PixelFill clamps to this rectangle and to 0, so direct writes never leave the image.
    Clip = {0, 0, device->width(), device->height()};
    Painter.setRenderHint(QPainter::Antialiasing, false);
    // The painter holds the image's only copy by now, so these are the pixels it paints.
    if (Painter.isActive() && WritableImage(device) && !Painter.hasClipping()
        && Painter.worldTransform().type() == QTransform::TxNone) {
        auto* image = static_cast<QImage*>(device);
        // Direct writes bypass the painter, so no clip and no transform may be active, or the two
        // paths would put the same point in different places.
        Pixels = image->bits();
        PixelStride = image->bytesPerLine();
    }
}

TCanvas::~TCanvas() = default;

int TCanvas::DeviceX(int x) const
{
    // Truncates toward zero; x = 7 with ScaleX 1.5 gives 10.
    return static_cast<int>(x * ScaleX);
}

int TCanvas::DeviceY(int y) const
{
    return static_cast<int>(y * ScaleY);
}

void TCanvas::MoveTo(int x, int y)
{
    PenX = x;
    PenY = y;
}

void TCanvas::LineTo(int x, int y)
{
    // Both ends are converted from logical units on every call. The logical end then becomes the
    // new pen position for the next LineTo.
    DeviceLine(DeviceX(PenX), DeviceY(PenY), DeviceX(x), DeviceY(y));
    PenX = x;
    PenY = y;
}

void TCanvas::DeviceLine(int ax, int ay, int bx, int by)
{
    // Zero-length lines draw nothing, which matches leaving the end point unpainted.
    if (ax == bx && ay == by)
        return;
    if (Pixels && Pen.Width <= 1) {
        const uint32_t argb = Argb(Pen.Color);
        if (ay == by) {
            // The span runs from a up to but not including b in either direction. For ax = 10 and
            // bx = 4 it covers 5..10.
            PixelSpan(bx > ax ? ax : bx + 1, ay, std::abs(bx - ax), argb);
            return;
        }
        if (ax == bx) {
            const int from = by > ay ? ay : by + 1;
            PixelFill({ax, from, ax + 1, from + std::abs(by - ay)}, argb);
            return;
        }
        // Diagonals are written one point at a time through PixelSpan, so each point is clipped.
        ForEachLinePoint(ax, ay, bx, by, [&](int x, int y) { PixelSpan(x, y, 1, argb); });
        return;
    }
    const QColor color = ToQColor(Pen.Color);
    if (Pen.Width > 1) {
        // Wide pens go to the painter with round caps, which also paint the end point.
        QPen pen(color, Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        Painter.setPen(pen);
        Painter.drawLine(ax, ay, bx, by);
        return;
    }
    // One-pixel pens: the end point stays unpainted, whatever the direction.
    if (ay == by) {
        const int from = bx > ax ? ax : bx + 1;
        Painter.fillRect(QRect(from, ay, std::abs(bx - ax), 1), color);
        return;
    }
    if (ax == bx) {
        const int from = by > ay ? ay : by + 1;
        Painter.fillRect(QRect(ax, from, 1, std::abs(by - ay)), color);
        return;
    }
    QVarLengthArray<QPoint, 256> points;
    ForEachLinePoint(ax, ay, bx, by, [&](int x, int y) { points.append(QPoint(x, y)); });
    // Width 0 is Qt's cosmetic pen, one device pixel per point.
    QPen pen(color, 0);
    Painter.setPen(pen);
    Painter.drawPoints(points.constData(), int(points.size()));
}

void TCanvas::PixelSpan(int x, int y, int n, uint32_t argb)
{
    PixelFill({x, y, x + n, y + 1}, argb);
}

void TCanvas::PixelFill(const TRect& r, uint32_t argb)
{
    // The fill is limited to [0, Clip.Right) by [0, Clip.Bottom). If the clamped right edge falls
    // below left, max(left, right) leaves the row empty.
    const int left = std::max(r.Left, 0), right = std::min(r.Right, Clip.Right);
    const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, Clip.Bottom);
    for (int y = top; y < bottom; ++y) {
        // PixelStride is in bytes, so the row address is formed before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(Pixels + PixelStride * y);
        std::fill(row + left, row + std::max(left, right), argb);
    }
}

void TCanvas::FillRect(const TRect& r)
{
    FillDeviceRect({DeviceX(r.Left), DeviceY(r.Top), DeviceX(r.Right), DeviceY(r.Bottom)});
}

void TCanvas::FillDeviceRect(const TRect& r)
{
    // A Clear brush, or an empty or inverted rectangle, draws nothing.
    if (Brush.Style == TBrushStyle::Clear || r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // Large areas fill faster through the painter's own routines.
    if (Pixels && int64_t(r.Width()) * r.Height() <= LargeFillPixels) {
        PixelFill(r, Argb(Brush.Color));
        return;
    }
    Painter.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    // Corners may come in either order. A zero width or height draws neither the fill nor the
    // border.
    int l = DeviceX(left), t = DeviceY(top), r = DeviceX(right), b = DeviceY(bottom);
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    if (r == l || b == t)
        return;
    FillDeviceRect({l, t, r, b});
    // The border is the pen width limited by the rectangle's size, and at least 1. A pen of 5 on a
    // rectangle 3 wide gives 3, which covers it entirely.
    const int w = std::max(1, std::min({Pen.Width, r - l, b - t}));
    if (Pixels) {
        const uint32_t argb = Argb(Pen.Color);
        // The four strips go over the fill and overlap at the corners.
        PixelFill({l, t, r, t + w}, argb);
        PixelFill({l, b - w, r, b}, argb);
        PixelFill({l, t, l + w, b}, argb);
        PixelFill({r - w, t, r, b}, argb);
        return;
    }
    const QColor color = ToQColor(Pen.Color);
    Painter.fillRect(QRect(l, t, r - l, w), color);
    Painter.fillRect(QRect(l, b - w, r - l, w), color);
    Painter.fillRect(QRect(l, t, w, b - t), color);
    Painter.fillRect(QRect(r - w, t, w, b - t), color);
}

void TCanvas::ApplyFont()
{
    // Only name, size and bold are compared, because the font colour is set as the pen in TextOut.
    if (FontApplied && Font.Name == AppliedFont.Name && Font.Size == AppliedFont.Size && Font.Bold == AppliedFont.Bold)
        return;
    AppliedFont = Font;
    FontApplied = true;
    QFont font(Font.Name);
    // Sizes below 1 become 1 point.
    font.setPointSize(std::max(1, Font.Size));
    font.setBold(Font.Bold);
    if (Painter.font() != font)
        Painter.setFont(font);
}

QSize TCanvas::TextExtent(const QString& text)
{
    ApplyFont();
    const QFontMetrics metrics = Painter.fontMetrics();
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

QSize TCanvas::LogicalTextExtent(const QString& text)
{
    const QSize size = TextExtent(text);
    // Device extent divided by the scale and truncated, back into logical units.
    return QSize(static_cast<int>(size.width() / ScaleX), static_cast<int>(size.height() / ScaleY));
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    ApplyFont();
    const QFontMetrics metrics = Painter.fontMetrics();
    const int dx = DeviceX(x), dy = DeviceY(y);
    if (Brush.Style == TBrushStyle::Solid) {
        // The background box is the text's advance width by the font height. The baseline at dy
        // plus the ascent puts the glyphs inside it.
        const TRect box{dx, dy, dx + metrics.horizontalAdvance(text), dy + metrics.height()};
        if (Pixels)
            PixelFill(box, Argb(Brush.Color));
        else
            Painter.fillRect(QRect(box.Left, box.Top, box.Width(), box.Height()), ToQColor(Brush.Color));
    }
    Painter.setPen(ToQColor(Font.Color));
    Painter.drawText(dx, dy + metrics.ascent(), text);
    platform::ClearUpperVectorState();
}
