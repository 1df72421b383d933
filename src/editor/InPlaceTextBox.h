#pragma once

#include "editor/AnnotationEditing.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace karvo {

// The editor's text box as a widget: a frameless, transparent plain-text edit placed on the
// host view at AnnotationEditing::textBoxFrame, in the annotation font, wrapping at its width.
class InPlaceTextBox final : public AnnotationTextBox {
public:
    explicit InPlaceTextBox(QWidget& host) : host_(host) {}
    ~InPlaceTextBox() override;
    InPlaceTextBox(const InPlaceTextBox&) = delete;
    InPlaceTextBox& operator=(const InPlaceTextBox&) = delete;

    void open(const QPointF& topLeft, const QColor& color, const QString& text,
              bool selectAll) override;
    QString text() const override;
    void close() override;

    // The edit while the box is open.
    QPlainTextEdit* edit() const { return edit_; }

private:
    QWidget& host_;
    QPointer<QPlainTextEdit> edit_;
};

} // namespace karvo
