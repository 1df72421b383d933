// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SystemColors.h"
#include "platform/Scheduler.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace karvo::toolbar {
class SelectionToolbarView;
}

namespace karvo {

// The tools the bar offers, in its order.
enum class ToolbarTool { pointer, rectangle, line, arrow, text };

// The toolbar the editor places beside a finished selection. It owns the toolbar's state (the
// active tool's flags and the annotation colour) and the callbacks through which it reports
// the user's choices; the content it hosts (SelectionToolbarView) fills it and draws.
//
// It never changes the active tool on its own: a tool button only fires its callback, and the
// button shows active once the editor assigns the flag. Every flag assignment refreshes the
// content. The colour is the exception: a pick is recorded here before it is reported.
class SelectionToolbar final : public QWidget {
    Q_OBJECT
public:
    enum class Build { now, later };

    explicit SelectionToolbar(QWidget* parent = nullptr, Scheduler& scheduler = systemScheduler(),
                              Build build = Build::now);
    ~SelectionToolbar() override;

    std::function<void()> onCursor;
    std::function<void()> onCopy;
    std::function<void()> onRectangle;
    std::function<void()> onLine;
    std::function<void()> onArrow;
    std::function<void()> onText;
    std::function<void(const QColor&)> onColorSelected;
    std::function<void()> onClose;

    bool isCursorActive() const { return isActive(ToolbarTool::pointer); }
    bool isRectangleActive() const { return isActive(ToolbarTool::rectangle); }
    bool isLineActive() const { return isActive(ToolbarTool::line); }
    bool isArrowActive() const { return isActive(ToolbarTool::arrow); }
    bool isTextActive() const { return isActive(ToolbarTool::text); }
    void setCursorActive(bool active) { assign(ToolbarTool::pointer, active); }
    void setRectangleActive(bool active) { assign(ToolbarTool::rectangle, active); }
    void setLineActive(bool active) { assign(ToolbarTool::line, active); }
    void setArrowActive(bool active) { assign(ToolbarTool::arrow, active); }
    void setTextActive(bool active) { assign(ToolbarTool::text, active); }
    // The five flags in the bar's order, `tool` true and the others false: five refreshes.
    void setActiveTool(ToolbarTool tool);
    // The tool whose flag alone is set; none for any other combination.
    std::optional<ToolbarTool> activeTool() const;

    // The current annotation colour; assigning it alone does not refresh the content.
    QColor selectedColor = systemColor::red;

    // Creates the content once; later calls do nothing.
    void buildContent();
    bool isBuilt() const { return isBuilt_; }
    // Pushes the flags and the colour into the content; nothing before it is built.
    void updateContent();
    int contentUpdates() const { return contentUpdates_; }
    toolbar::SelectionToolbarView* hostingView() const;

    // The content's own size once built; 150 × 48 before.
    QSize sizeHint() const override;

    // Closes the colour palette if it is open; false when there was none to close.
    bool dismissPalette();

    // What is behind the bar changed (the veil finished fading in): the material is made
    // again. Moving or showing the bar does this on its own.
    void refreshBackdrop();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool isActive(ToolbarTool tool) const { return isActive_[static_cast<std::size_t>(tool)]; }
    void assign(ToolbarTool tool, bool active);
    void colorPicked(const QColor& color);

    Scheduler* scheduler_;
    // Indexed by ToolbarTool, in the bar's order as the content takes them.
    std::array<bool, 5> isActive_{true, false, false, false, false};
    bool isBuilt_ = false;
    int contentUpdates_ = 0;
    QPointer<toolbar::SelectionToolbarView> hostingView_;
};

} // namespace karvo
