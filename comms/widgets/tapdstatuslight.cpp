/*
 * Draws one status lamp either as a bevelled square in its lit or unlit colour or, when a glyph
 * image is set, as the glyph's left half when lit and its right half when not. With a glyph set
 * the widget's size is fixed to one half of it, and SetGlyph, Loaded and SetBounds all keep that
 * rule. Colours are stored as 32-bit BGR values and converted only at paint time.
 */
#include "comms/widgets/tapdstatuslight.h"

#include <QPainter>

// The low byte is red: 0x000000FF gives (255, 0, 0) and 0x00FF0000 gives (0, 0, 255).
QColor ColorFromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

TApdCustomStatusLight::TApdCustomStatusLight(QWidget* parent) : TApdBaseGraphicControl(parent)
{
    setFixedSize(DefaultSize, DefaultSize);
}

QSize TApdCustomStatusLight::FixedSize() const
{
    // A 32×16 glyph gives a 16×16 lamp, one half for each state.
    if (m_useGlyph)
        return QSize(m_glyph.width() / 2, m_glyph.height());
    return QSize(DefaultSize, DefaultSize);
}

QSize TApdCustomStatusLight::sizeHint() const
{
    return FixedSize();
}

void TApdCustomStatusLight::SetGlyph(const QImage& glyph)
{
    // RGB32 lets paintEvent read each scan line directly as QRgb values, and a width of at least 2
    // keeps both halves non-empty.
    m_glyph = glyph.convertToFormat(QImage::Format_RGB32);
    m_useGlyph = !m_glyph.isNull() && m_glyph.width() >= 2;
    setFixedSize(FixedSize());
    update();
}

void TApdCustomStatusLight::Loaded()
{
    // Glyph use is worked out again from the loaded image, because m_useGlyph is not read from the
    // stored layout.
    m_useGlyph = !m_glyph.isNull() && m_glyph.width() >= 2;
    setFixedSize(FixedSize());
}

void TApdCustomStatusLight::SetBounds(int left, int top, int width, int height)
{
    // With a glyph, the requested size is ignored and only the position takes effect.
    if (m_useGlyph) {
        width = FixedSize().width();
        height = FixedSize().height();
    }
    setFixedSize(width, height);
    move(left, top);
}

void TApdCustomStatusLight::SetLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void TApdCustomStatusLight::SetLitColor(std::uint32_t color)
{
    if (color == m_litColor)
        return;
    m_litColor = color;
    // A repaint is needed only when this colour is the one currently on screen.
    if (!m_useGlyph && m_lit)
        update();
}

void TApdCustomStatusLight::SetNotLitColor(std::uint32_t color)
{
    if (color == m_notLitColor)
        return;
    m_notLitColor = color;
    if (!m_useGlyph && !m_lit)
        update();
}

void TApdCustomStatusLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    if (m_useGlyph) {
        const int half = m_glyph.width() / 2;
        QImage part = m_glyph.copy(m_lit ? 0 : half, 0, half, m_glyph.height());
        // The glyph's top-left colour stands for "transparent": the parent shows through.
        const QRgb key = m_glyph.pixel(0, 0);
        // Without a parent, the lamp's own palette supplies the background.
        const QWidget* bgOwner = parentWidget() ? parentWidget() : this;
        const QRgb background = bgOwner->palette().color(bgOwner->backgroundRole()).rgb();
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if (line[x] == key)
                    line[x] = background;
        }
        p.drawImage(0, 0, part);
        return;
    }
    p.fillRect(0, 0, w, h, ColorFromBgr(m_lit ? m_litColor : m_notLitColor));
    p.setPen(Qt::white);
    // The top and left edges are white and the bottom and right edges grey, which gives the lamp a
    // raised bevel.
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.drawLine(0, h - 1, w - 1, h - 1);
}
