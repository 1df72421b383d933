#pragma once

#include "editor/Annotation.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace karvo {

// A placeholder where the selection toolbar goes until its content exists: it has the
// toolbar's callbacks and its active tool, so the editor wires and drives it as it will the
// real one, and draws an empty bar so the place shows.
class SelectionToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit SelectionToolbar(QWidget* parent = nullptr);

    // A tool button was pressed; `none` is the pointer.
    std::function<void(AnnotationTool)> onTool;
    std::function<void()> onCopy;
    std::function<void(const QColor&)> onColorSelected;
    std::function<void()> onClose;

    // The button shown active; each assignment refreshes the content, as the real toolbar
    // does.
    void setActiveTool(AnnotationTool tool);
    AnnotationTool activeTool() const { return activeTool_; }

    QColor selectedColor;
    int contentUpdates() const { return contentUpdates_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnnotationTool activeTool_ = AnnotationTool::none;
    int contentUpdates_ = 0;
};

} // namespace karvo
