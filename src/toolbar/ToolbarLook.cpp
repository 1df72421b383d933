// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolbar/ToolbarLook.h"

#include "toolbar/GlassMaterial.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace karvo::toolbar {
namespace {

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * c.alphaF()));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t) {
    // Keeps an overshooting progress value from running past either colour.
    t = std::clamp(t, 0.0, 1.0);
    const auto lerp = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

const QColor outlineWhite = withAlpha(Qt::white, 0.4);

QFont tooltipFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// A soft shadow of `shape`: a few grown copies at falling opacity, cheap and close enough
// for the small blur radii of the buttons.
void softShadow(QPainter& painter, const QRectF& r, double opacity, double blur, QPointF offset) {
    constexpr int rings = 4;
    for (int i = rings; i >= 1; --i) {
        // The largest copy goes first and the smaller ones on top, so the black builds up towards
        // the middle. With blur 3 the copies reach 1.5, 1.125, 0.75 and 0.375 beyond the shape; at
        // opacity 0.08 each adds 0.02, which makes about 0.078 where all four overlap.
        const double grow = blur * i / rings;
        painter.fillPath(
            capsule(r.translated(offset).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2)),
            withAlpha(Qt::black, opacity / rings));
    }
}

// The outline of a capsule from 10 % to 40 % of its length, starting at the middle of its
// right end and running up over the top: the lit upper edge.
QPainterPath highlightArc(const QRectF& r) {
    const double radius = r.height() / 2;
    // The whole outline is needed although only its top is sampled, because pointAtPercent
    // measures along the full length. The direction matters too: running the other way, the same
    // percentages would fall on the bottom edge.
    QPainterPath outline;
    outline.moveTo(r.right(), r.center().y());
    outline.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 0, 90);
    outline.lineTo(r.left() + radius, r.top());
    outline.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 180);
    outline.lineTo(r.right() - radius, r.bottom());
    outline.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 270, 90);
    QPainterPath part;
    constexpr int samples = 24;
    for (int i = 0; i <= samples; ++i) {
        // The span is centred on 25 %, the middle of the top edge, so the highlight reaches
        // equally far down both ends.
        const QPointF p = outline.pointAtPercent(0.1 + 0.3 * i / samples);
        if (i == 0)
            part.moveTo(p);
        else
            part.lineTo(p);
    }
    return part;
}

void paintActiveCapsule(QPainter& painter, const QPointF& center, double opacity,
                        const Material& material, const Scheme& scheme) {
    const QRectF r(center - QPointF(activeCapsuleSize.width() / 2, activeCapsuleSize.height() / 2),
                   activeCapsuleSize);
    painter.save();
    // Multiplies into the painter's opacity, so every layer below fades by the same factor on top
    // of its own alpha.
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0, 1.0));
    // Layers 1 and 2 cast the shadow.
    softShadow(painter, r, 0.08, 3, QPointF(0, 1));
    // 1: white at 0.1; its blur of 1 is no more than the antialiased edge.
    painter.fillPath(capsule(r), withAlpha(Qt::white, 0.1));
    // 2: the material at 0.5.
    fillWithMaterial(painter, capsule(r), material, scheme, 0.5);
    // 3: the outline.
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so a 0.5 line on a path inset by 0.25 stays just inside the
    // capsule.
    painter.setPen(QPen(outlineWhite, 0.5));
    painter.drawPath(capsule(r.adjusted(0.25, 0.25, -0.25, -0.25)));
    // 4: the highlight on the upper edge, inset 8 across and 3 down.
    const QRectF inset = r.adjusted(8, 3, -8, -3);
    // The pen takes its colour from this vertical gradient, so the stroke thins out to nothing as
    // it bends down the sides.
    QLinearGradient fade(inset.topLeft(), inset.bottomLeft());
    fade.setColorAt(0, withAlpha(Qt::white, 0.6));
    fade.setColorAt(1, withAlpha(Qt::white, 0));
    QPen highlight(QBrush(fade), 1.2);
    highlight.setCapStyle(Qt::RoundCap);
    painter.setPen(highlight);
    painter.drawPath(highlightArc(inset));
    painter.restore();
}

} // namespace

const ItemInfo& info(Item item) {
    static const ItemInfo table[] = {
        {"pointer.arrow.ipad", 16, "V",
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Pointer"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Press V")},
        {"rectangle", 16, "R", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Rectangle"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Press R")},
        {"line.diagonal", 16, "L", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Line"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Press L")},
        {"arrow.up.right", 16, "A", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Arrow"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Press A")},
        {"character.textbox", 16, "T", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Text"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Press T")},
        {"", 0, "", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Colour"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Choose the annotation colour")},
        {"doc.on.doc", 15, "", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Copy"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Copy the selection")},
        {"xmark", 16, "", QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "Close"),
         QT_TRANSLATE_NOOP("karvo::toolbar::ToolbarButton", "End the capture")},
    };
    return table[index(item)];
}

// Walks x from left to right once and keeps the result for later calls. The pointer button starts
// at 12, its divider at 52 and the rectangle button at 67; the close button starts at 337, and the
// bar comes to 377 × 40.
const Layout& layout() {
    static const Layout computed = [] {
        Layout l;
        double x = horizontalPadding;
        std::size_t divider = 0;
        const auto addDivider = [&] {
            // Centres the divider on the buttons: 6 + (28 - 20) / 2 puts its top at 10.
            l.dividers[divider++] = QRectF(x, verticalPadding + (buttonSize - dividerHeight) / 2,
                                           dividerWidth, dividerHeight);
            x += dividerWidth + itemSpacing;
        };
        for (Item item : items) {
            l.buttons[index(item)] = QRectF(x, verticalPadding, buttonSize, buttonSize);
            x += buttonSize + itemSpacing;
            // These three cases must match the size of Layout::dividers, because addDivider writes
            // without a bounds check.
            if (item == Item::pointer || item == Item::text || item == Item::color)
                addDivider();
        }
        // After the last button x is already one spacing too far, so that is taken off before the
        // right padding goes on.
        l.size = QSizeF(x - itemSpacing + horizontalPadding, buttonSize + 2 * verticalPadding);
        return l;
    }();
    return computed;
}

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    // Taking the shorter side keeps the ends round even for a rectangle taller than it is wide.
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

Scheme schemeWithInk(bool isDark, double secondaryOpacity) {
    const QColor ink = isDark ? QColor(Qt::white) : QColor(Qt::black);
    const double secondary = std::clamp(secondaryOpacity, isDark ? 0.55 : 0.5, 1.0);
    Scheme s;
    s.isDark = isDark;
    s.secondary = withAlpha(ink, secondary);
    s.primary = withAlpha(ink, std::min(1.0, std::max(0.85, secondary + 0.15)));
    return s;
}

namespace {

// sRGB 8-bit levels to linear light, as WCAG defines them.
const std::array<double, 256>& linearLevels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (std::size_t i = 0; i < t.size(); ++i) {
            const double c = static_cast<double>(i) / 255;
            t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double luminanceOf(int r, int g, int b) {
    const auto& lin = linearLevels();
    return 0.2126 * lin[static_cast<std::size_t>(r)] + 0.7152 * lin[static_cast<std::size_t>(g)] +
           0.0722 * lin[static_cast<std::size_t>(b)];
}

// The device pixels of `image` inside `area`, given in its device-independent pixels.
QRect devicePixels(const QImage& image, const QRectF& area) {
    const double dpr = image.devicePixelRatio();
    const QRectF scaled(area.topLeft() * dpr, area.size() * dpr);
    return scaled.toAlignedRect() & image.rect();
}

} // namespace

double relativeLuminance(QRgb color) {
    return luminanceOf(qRed(color), qGreen(color), qBlue(color));
}

double contrastRatio(QRgb a, QRgb b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

// Calls `visit` with the colour of every `step`-th pixel of every `step`-th row of `source` in
// `pixels`, read in place where its format allows, until it returns false. Returns whether
// every call returned true.
template <class Visit>
bool forEachColor(const QImage& source, const QRect& pixels, Visit visit, int step = 1) {
    const auto walk = [&](const QImage& image, QPoint origin, auto color) {
        for (int y = 0; y < pixels.height(); y += step) {
            const auto* line =
                reinterpret_cast<const QRgb*>(image.constScanLine(origin.y() + y)) + origin.x();
            for (int x = 0; x < pixels.width(); x += step)
                if (!visit(color(line[x])))
                    return false;
        }
        return true;
    };
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return walk(source, pixels.topLeft(), [](QRgb p) { return p; });
    case QImage::Format_ARGB32_Premultiplied:
        // Opaque pixels, as the screen's are, come out as they are.
        return walk(source, pixels.topLeft(),
                    [](QRgb p) { return qAlpha(p) == 255 ? p : qUnpremultiply(p); });
    default:
        return walk(source.copy(pixels).convertToFormat(QImage::Format_RGB32), QPoint(0, 0),
                    [](QRgb p) { return p; });
    }
}

} // namespace

double meanLuminance(const QImage& source, const QRectF& area) {
    const QRect pixels = devicePixels(source, area);
    if (pixels.isEmpty())
        return -1;
    // One pixel per device-independent pixel is plenty for a mean.
    const int step = std::max(1, static_cast<int>(source.devicePixelRatio()));
    double sum = 0;
    int count = 0;
    forEachColor(
        source, pixels,
        [&](QRgb p) {
            sum += relativeLuminance(p);
            ++count;
            return true;
        },
        step);
    return sum / count;
}

double inkOpacityFor(const QImage& source, const std::vector<QRectF>& areas, bool isDark,
                     double contrast) {
    const int ink = isDark ? 255 : 0;
    // Painting blends in sRGB levels, rounded to whole ones; the label under the ink must
    // reach the luminance `bound` (at most, under black ink; at least, under white).
    const auto reaches = [&](QRgb p, double bound, double opacity) {
        const auto over = [&](int c) { return qRound(c + (ink - c) * opacity); };
        const double label = luminanceOf(over(qRed(p)), over(qGreen(p)), over(qBlue(p)));
        return isDark ? label >= bound : label <= bound;
    };
    // The contrast only grows with the ink's opacity; painting knows 256 steps of it, and
    // 1024 are tried. The ink is the most that any one pixel needs: it only rises past a
    // pixel that the ink so far leaves short, which then alone is searched for its own.
    constexpr int steps = 1024;
    int needed = 1;
    const bool reachable = [&] {
        for (const QRectF& area : areas) {
            const bool inReach = forEachColor(source, devicePixels(source, area), [&](QRgb p) {
                const double l = relativeLuminance(p);
                const double bound =
                    isDark ? contrast * (l + 0.05) - 0.05 : (l + 0.05) / contrast - 0.05;
                if (reaches(p, bound, static_cast<double>(needed) / steps))
                    return true;
                if (!reaches(p, bound, 1))
                    return false;
                int low = needed, high = steps;
                while (high - low > 1) {
                    const int mid = (low + high) / 2;
                    (reaches(p, bound, static_cast<double>(mid) / steps) ? high : low) = mid;
                }
                needed = high;
                return true;
            });
            if (!inReach)
                return false;
        }
        return true;
    }();
    return reachable ? static_cast<double>(needed) / steps : 2;
}

std::vector<QRectF> labelRects() {
    std::vector<QRectF> rects;
    for (Item item : items) {
        if (item == Item::color)
            continue;
        const double box = info(item).iconSize + 2;
        const QPointF c = layout().buttons[index(item)].center();
        rects.emplace_back(c - QPointF(box / 2, box / 2), QSizeF(box, box));
    }
    return rects;
}

QPointF tooltipCenter(const QRectF& button, const QRectF& barInLayer, const QSizeF& tooltip,
                      double layerHeight) {
    const double below = button.bottom() + tooltipDrop;
    const double above = button.top() - tooltipDrop;
    const bool fitsBelow =
        barInLayer.top() + below + tooltip.height() / 2 + tooltipMargin <= layerHeight;
    const bool fitsAbove = barInLayer.top() + above - tooltip.height() / 2 >= 0;
    return {button.center().x(), fitsBelow || !fitsAbove ? below : above};
}

QRectF glassArea(const QRectF& barInLayer, double layerHeight) {
    QRectF area(QPointF(0, 0), barInLayer.size());
    for (Item item : items) {
        if (!isTool(item))
            continue;
        const QString text = QString::fromUtf8(info(item).keyLetter);
        const QSizeF size = tooltipSize(text);
        const QPointF c =
            tooltipCenter(layout().buttons[index(item)], barInLayer, size, layerHeight);
        area |=
            QRectF(c - QPointF(size.width() / 2, size.height() / 2), size).adjusted(-1, -1, 1, 1);
    }
    return area;
}

void fillWithMaterial(QPainter& painter, const QPainterPath& shape, const Material& material,
                      const Scheme& scheme, double opacity) {
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (material.isNull()) {
        painter.fillPath(shape, glass::tintFor(scheme.isDark).color);
    } else {
        // A texture brush keeps the antialiased edge without a clip path. The brush works in
        // device pixels: its transform maps them onto the material's area. The texture reads
        // the material's pixels in place (a ratio of 1 set on a copy would copy them all); the
        // painter lets go of it at the restore below.
        const QImage& image = material.image;
        const double dpr = image.devicePixelRatio();
        const QImage texture(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                             image.format());
        QBrush brush(texture);
        QTransform placed;
        placed.translate(material.area.x(), material.area.y());
        placed.scale(1 / dpr, 1 / dpr);
        brush.setTransform(placed);
        painter.fillPath(shape, brush);
    }
    painter.restore();
}

void paintBarShadow(QPainter& painter, const QRectF& bar) {
    // Black at 0.12, blur radius 10, 5 down.
    painter.save();
    constexpr int rings = 6;
    for (int i = rings; i >= 1; --i) {
        // The outermost copy grows by 5 on each side; with the shift of 5 it ends level with the
        // bar's top and 10 below its bottom.
        const double grow = 10.0 * i / rings;
        painter.fillPath(
            capsule(bar.translated(0, 5).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2)),
            withAlpha(Qt::black, 0.12 / rings));
    }
    painter.restore();
}

// Does not save the painter: the outline pen and the empty brush are still set on return.
void paintBar(QPainter& painter, const QRectF& bar, const Material& material,
              const Scheme& scheme) {
    fillWithMaterial(painter, capsule(bar), material, scheme, 0.8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlineWhite, 0.5));
    painter.drawPath(capsule(bar.adjusted(0.25, 0.25, -0.25, -0.25)));
    for (const QRectF& d : layout().dividers) {
        // Skips the padding inside the divider's 3-point slot, so the first one, at 52, draws its
        // line from 53 to 54.
        const QRectF line(bar.left() + d.left() + 1, bar.top() + d.top(), 1, d.height());
        painter.fillRect(line, withAlpha(scheme.primary, 0.18));
    }
}

QRectF buttonPaintRect(const QRectF& frame) {
    const QPointF c = frame.center();
    const QSizeF s = activeCapsuleSize + QSizeF(4, 6); // room for its shadow
    return QRectF(c - QPointF(s.width() / 2, s.height() / 2), s);
}

void paintButton(QPainter& painter, const QRectF& frame, const ButtonLook& look,
                 const Material& material, const Scheme& scheme) {
    const QPointF c = frame.center();
    painter.save();
    if (look.isPressed) {
        // Scales about the button's centre; without the two translations the button would slide
        // towards the painter's origin.
        painter.translate(c);
        painter.scale(pressedScale, pressedScale);
        painter.translate(-c);
    }
    const double active = isTool(look.item) ? look.active : 0;
    // The spring can overshoot, and a value above 1 would turn the hover factor below negative.
    const double shown = std::clamp(active, 0.0, 1.0);
    // The active capsule wins over the hover circle.
    const double hover = std::clamp(look.hover, 0.0, 1.0) * (1 - shown);
    if (hover > 0) {
        const QRectF circle(c - QPointF(hoverCircleSize.width() / 2, hoverCircleSize.height() / 2),
                            hoverCircleSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(scheme.primary, 0.05 * hover));
        painter.drawEllipse(circle);
    }
    if (shown > 0)
        paintActiveCapsule(painter, c, shown, material, scheme);

    if (look.item == Item::color) {
        const double d = colorDotDiameter;
        const QRectF dot(c - QPointF(d / 2, d / 2), QSizeF(d, d));
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.color);
        painter.drawEllipse(dot);
        // Rings stroked on the dot's edge, half inside and half outside.
        painter.setBrush(Qt::NoBrush);
        // On the 18-point dot this ring covers radii 8 to 10, so the dot with its ring measures 20
        // across.
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(dot);
        painter.setPen(QPen(withAlpha(Qt::black, 0.15), 0.5));
        painter.drawEllipse(dot);
    } else {
        const ItemInfo& i = info(look.item);
        const double box = i.iconSize + 2;
        const double dpr = painter.device()->devicePixelRatioF();
        // The image shares its pixels with the cached mask until the tint painter writes to it,
        // which gives it a copy of its own and leaves the cache untinted.
        QImage label = iconMask(QLatin1String(i.symbol), box, dpr);
        {
            QPainter tint(&label);
            // SourceIn keeps the mask's alpha and replaces its colour, so the fill shows only
            // where the icon has ink.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(QPointF(0, 0), QSizeF(box, box)),
                          mix(scheme.secondary, scheme.primary, std::max(shown, look.hover)));
        }
        painter.drawImage(QRectF(c - QPointF(box / 2, box / 2), QSizeF(box, box)), label);
    }
    painter.restore();
}

QSizeF tooltipSize(const QString& text) {
    // Laying out the text costs more than the rest of a placement's sums; the few letters are
    // measured once per font.
    static QString measuredIn; // the font's key: no font outlives the application
    static QHash<QString, QSizeF> sizes;
    const QFont font = tooltipFont();
    if (const QString key = font.key(); key != measuredIn) {
        measuredIn = key;
        sizes.clear();
    }
    if (const auto found = sizes.constFind(text); found != sizes.constEnd())
        return *found;
    const QSizeF t = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QSizeF size(std::ceil(t.width()) + 24, std::ceil(t.height()) + 8);
    sizes.insert(text, size);
    return size;
}

void paintTooltip(QPainter& painter, const QString& text, const QPointF& center, double opacity,
                  const Material& material, const Scheme& scheme) {
    if (opacity <= 0 || text.isEmpty())
        return;
    const QSizeF size = tooltipSize(text);
    const QRectF r(center - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    // Replaces the painter's opacity rather than multiplying into it, unlike the active capsule.
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    fillWithMaterial(painter, capsule(r), material, scheme, 1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outlineWhite, 0.5));
    painter.drawPath(capsule(r.adjusted(0.25, 0.25, -0.25, -0.25)));
    painter.setFont(tooltipFont());
    painter.setPen(scheme.primary);
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
}

QImage iconMask(const QString& symbol, double pointSize, double dpr) {
    // Images only: a parsed SVG document is a QObject and is not kept.
    static QHash<QString, QImage> masks;
    // The key holds whole pixels, so nearby sizes that round alike share one mask: 18 points at a
    // ratio of 2 give 36. The cache has no lock, so calls have to stay on one thread.
    const int pixels = static_cast<int>(std::lround(pointSize * dpr));
    const QString key = symbol + QLatin1Char('@') + QString::number(pixels);
    if (const auto found = masks.constFind(key); found != masks.constEnd())
        return *found;
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the icon does not cover all of them.
    mask.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/karvo/icons/") + symbol + QStringLiteral(".svg"));
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // Set only after painting, so that the renderer above works in plain pixels.
    mask.setDevicePixelRatio(dpr);
    masks.insert(key, mask);
    return mask;
}

} // namespace karvo::toolbar
