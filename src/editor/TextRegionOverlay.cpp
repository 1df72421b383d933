/*
 * Makes mouse events fall to the widget beneath and skips the background fill.
 */
#include "editor/TextRegionOverlay.h"

namespace karvo {

TextRegionOverlay::TextRegionOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace karvo
