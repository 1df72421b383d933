// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>

// The toolbar's translucent material. The toolbar always floats over the frozen screen, so the
// material is made from those pixels: blurred, a little more saturated, and tinted towards the
// colour scheme's glass colour. It is made once per placement; painting only copies it.
namespace karvo::glass {

// Blur strength in points: three box blurs of this radius in a row (close to a Gaussian of
// about 7 points, which reads as frosted glass over text and window edges).
inline constexpr double blurRadius = 6.0;
// Pixels of the backdrop the blur reaches beyond the area it is made for.
inline constexpr double blurReach = 3 * blurRadius;

// `passes` box blurs of `radius` pixels (at most 127), horizontally and vertically, edges
// clamped. Works on 32-bit images of any of Qt's RGB32/ARGB32 formats; returns
// ARGB32_Premultiplied.
QImage boxBlur(const QImage& image, int radius, int passes = 3);

// The average of each `factor` × `factor` block (partial blocks at the right and bottom);
// `factor` at most 16.
QImage shrink(const QImage& image, int factor);

struct Tint {
    QColor color;      // the glass colour, opaque
    double amount;     // how much of it covers the blurred pixels
    double saturation; // 1 keeps the colours; above 1 makes them richer
};
Tint tintFor(bool darkScheme);

// A backdrop blurred at half a point per pixel: what the glass of either scheme is made from.
struct Blurred {
    QImage small;                // null without a backdrop
    double pixelsPerPoint = 1;   // of `small`, per device-independent pixel of the backdrop
    double devicePixelRatio = 1; // the backdrop's
};
Blurred blur(const QImage& backdrop);

// Frosted glass from `backdrop`, the pixels behind an area grown by blurReach on every side
// where the screen has them (a device pixel ratio of its own). The result covers `inner`, given
// in the backdrop's device-independent pixels, with the backdrop's device pixel ratio.
QImage frost(const QImage& backdrop, const QRectF& inner, const Tint& tint);
// The same from the backdrop already blurred, so that both schemes share one blur.
QImage frost(const Blurred& blurred, const QRectF& inner, const Tint& tint);

} // namespace karvo::glass
