#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace karvo {

// Stands where the selection toolbar goes until its content exists: it has the toolbar's
// callbacks and tool flags, so the editor wires and drives it as it will the real one, and
// draws an empty bar so the place shows.
class SelectionToolbarSlot final : public QWidget {
    Q_OBJECT
public:
    explicit SelectionToolbarSlot(QWidget* parent = nullptr);

    std::function<void()> onCursor;
    std::function<void()> onCopy;
    std::function<void()> onRectangle;
    std::function<void()> onLine;
    std::function<void()> onArrow;
    std::function<void()> onText;
    std::function<void(const QColor&)> onColorSelected;
    std::function<void()> onClose;

    // Each assignment refreshes the content, as the real toolbar does.
    void setCursorActive(bool on) { assign(isCursorActive_, on); }
    void setRectangleActive(bool on) { assign(isRectangleActive_, on); }
    void setLineActive(bool on) { assign(isLineActive_, on); }
    void setArrowActive(bool on) { assign(isArrowActive_, on); }
    void setTextActive(bool on) { assign(isTextActive_, on); }
    bool isCursorActive() const { return isCursorActive_; }
    bool isRectangleActive() const { return isRectangleActive_; }
    bool isLineActive() const { return isLineActive_; }
    bool isArrowActive() const { return isArrowActive_; }
    bool isTextActive() const { return isTextActive_; }

    QColor selectedColor;
    int contentUpdates() const { return contentUpdates_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void assign(bool& flag, bool on);
    void updateContent();

    bool isCursorActive_ = true;
    bool isRectangleActive_ = false;
    bool isLineActive_ = false;
    bool isArrowActive_ = false;
    bool isTextActive_ = false;
    int contentUpdates_ = 0;
};

} // namespace karvo
