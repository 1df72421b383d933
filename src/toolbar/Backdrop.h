#pragma once

#include "toolbar/ToolbarLook.h"

#include <QRectF>

class QWidget;

namespace karvo::toolbar {

// The frosted material for `area` of `layer` (in its coordinates), from the pixels the layer
// itself paints there: for the editor, the frozen screen under its veil. The layer's children
// (the toolbar among them) are left out.
Material frostedMaterial(QWidget* layer, const QRectF& area, bool darkScheme);

} // namespace karvo::toolbar
