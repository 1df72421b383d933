/*
 * Makes mouse events pass to the widget beneath and skips the background fill.
 */
#include "editor/TextRegionOverlaySlot.h"

namespace karvo {

TextRegionOverlaySlot::TextRegionOverlaySlot(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace karvo
