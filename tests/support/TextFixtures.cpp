// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TextFixtures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace karvo::test {

// Draws each line with one font and works out every word's box from that font's metrics, not from
// the painted pixels. Painting and measuring share the same coordinates in points, and only the
// finished boxes are normalized and flipped.
TextFixture drawText(const QSize& pointSize, double scale, const QList<FixtureLine>& lines,
                     int pixelSize, QColor ink, QColor paper) {
    TextFixture f;
    f.image = QImage((QSizeF(pointSize) * scale).toSize(), QImage::Format_RGB32);
    // From here the painter works in points: 200 x 100 at scale 2 has 400 x 200 pixels but is
    // still addressed as 200 x 100.
    f.image.setDevicePixelRatio(scale);
    f.image.fill(paper);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    // Hinting could snap glyphs to the pixel grid and move them away from the measured places.
    font.setHintingPreference(QFont::PreferNoHinting);
    QPainter p(&f.image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(ink);
    const QFontMetricsF metrics(font);
    const double w = pointSize.width();
    const double h = pointSize.height();
    for (const FixtureLine& line : lines) {
        p.drawText(line.at, line.text);
        qsizetype start = 0;
        const QStringList pieces = line.text.split(u' ');
        for (const QString& piece : pieces) {
            if (!piece.isEmpty()) {
                const double x = line.at.x() + metrics.horizontalAdvance(line.text.left(start));
                const QRectF tight = metrics.tightBoundingRect(piece).translated(x, line.at.y());
                f.words.append(piece);
                // With h = 100, a word from y 20 to 35 gets y 0.65 and height 0.15.
                f.wordBoxes.append(QRectF(tight.left() / w, 1.0 - tight.bottom() / h,
                                          tight.width() / w, tight.height() / h));
            }
            // The 1 is the space that split() took out. Empty pieces count too: "ab  cd" has
            // starts 0, 3 and 4.
            start += piece.size() + 1;
        }
    }
    return f;
}

} // namespace karvo::test
