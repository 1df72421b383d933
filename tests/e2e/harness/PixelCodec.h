// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <bit>
#include <cstdint>

// The root visual's pixel layout, for the pattern window and the tests' own grabs: 0xRRGGBB
// in and out of the server's pixel values, at any depth. Written apart from Karvo's own
// reading of the layout, so that the tests do not take its word for it.
namespace karvo::e2e {

struct PixelCodec {
    int depth = 24;
    int bitsPerPixel = 32;
    int scanlinePad = 32;
    std::uint32_t masks[3] = {0xff0000, 0x00ff00, 0x0000ff};

    static PixelCodec forScreen(const xcb_setup_t* setup, const xcb_screen_t* screen) {
        PixelCodec p;
        p.depth = screen->root_depth;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == screen->root_depth) {
                p.bitsPerPixel = f.data->bits_per_pixel;
                p.scanlinePad = f.data->scanline_pad;
            }
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen->root_visual) {
                    p.masks[0] = v.data->red_mask;
                    p.masks[1] = v.data->green_mask;
                    p.masks[2] = v.data->blue_mask;
                }
        return p;
    }

    int bytesPerPixel() const { return bitsPerPixel / 8; }
    int stride(int width) const {
        return (width * bitsPerPixel + scanlinePad - 1) / scanlinePad * scanlinePad / 8;
    }

    // 8-bit channels to the server's: wider ones repeat the top bits, narrower keep them.
    std::uint32_t encode(std::uint32_t rgb) const {
        std::uint32_t pixel = 0;
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t v = (rgb >> (16 - 8 * i)) & 0xff;
            const int bits = std::popcount(masks[i]);
            const std::uint32_t n =
                bits >= 8 ? (v << (bits - 8)) | (v >> (16 - bits)) : v >> (8 - bits);
            pixel |= (n << std::countr_zero(masks[i])) & masks[i];
        }
        return pixel;
    }

    // The server's channels to 8 bits: wider ones keep their top bits, narrower repeat theirs.
    std::uint32_t decode(std::uint32_t pixel) const {
        std::uint32_t rgb = 0;
        for (int i = 0; i < 3; ++i) {
            const int bits = std::popcount(masks[i]);
            const std::uint32_t n = (pixel & masks[i]) >> std::countr_zero(masks[i]);
            std::uint32_t v = 0;
            if (bits >= 8) {
                v = n >> (bits - 8);
            } else {
                int have = 0;
                while (have < 8) {
                    v = (v << bits) | n;
                    have += bits;
                }
                v >>= have - 8;
            }
            rgb |= v << (16 - 8 * i);
        }
        return rgb;
    }

    // What the screen shows for a colour drawn at this depth.
    std::uint32_t quantize(std::uint32_t rgb) const { return decode(encode(rgb)); }

    // Reads and writes pixels in the server's byte order (little endian here, as Xvfb).
    std::uint32_t read(const std::uint8_t* p) const {
        std::uint32_t v = 0;
        for (int i = bytesPerPixel() - 1; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    void write(std::uint8_t* p, std::uint32_t v) const {
        for (int i = 0; i < bytesPerPixel(); ++i)
            p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

} // namespace karvo::e2e
