// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/AnnotationEditing.h"
#include "platform/CursorControl.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QKeyEvent;

namespace karvo {

// The editor's text box as a widget: a frameless, transparent plain-text edit placed on the
// host view at AnnotationEditing::textBoxFrame, in the annotation font, wrapping at its width,
// its caret in the annotation colour and an I-beam pointer over it.
class InPlaceTextBox final : public AnnotationTextBox {
public:
    InPlaceTextBox(QWidget& host, CursorControl& cursor) : host_(host), cursor_(cursor) {}
    ~InPlaceTextBox() override;
    InPlaceTextBox(const InPlaceTextBox&) = delete;
    InPlaceTextBox& operator=(const InPlaceTextBox&) = delete;

    // Escape in the box; the editor commits the text, which closes the box.
    std::function<void()> onEscape;
    // Presses the box leaves alone; they do nothing at all.
    std::function<bool(const QKeyEvent&)> ignoresKey;

    void open(const QPointF& topLeft, const QColor& color, const QString& text,
              bool selectAll) override;
    QString text() const override;
    void close() override;

    // The edit while the box is open.
    QPlainTextEdit* edit() const { return edit_; }

private:
    QWidget& host_;
    CursorControl& cursor_;
    QPointer<QPlainTextEdit> edit_;
};

} // namespace karvo
