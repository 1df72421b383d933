#include "editor/InPlaceTextBox.h"

#include "core/Geometry.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace karvo {

namespace {

class TextBoxEdit final : public QPlainTextEdit {
public:
    explicit TextBoxEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // No completion, capitalisation or other rewriting of what is typed.
        setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                            Qt::ImhNoTextHandles);
        document()->setDocumentMargin(0);
        setFont(annotationFont(TextAnnotation().fontSize));
    }

protected:
    // While the box has the focus every key is its own: Return breaks the line, Escape and
    // the editor's letters and commands do not reach the editor.
    void keyPressEvent(QKeyEvent* event) override {
        QPlainTextEdit::keyPressEvent(event);
        event->accept();
    }
};

} // namespace

InPlaceTextBox::~InPlaceTextBox() {
    delete edit_.data();
}

void InPlaceTextBox::open(const QPointF& topLeft, const QColor& color, const QString& text,
                          bool selectAll) {
    close();
    auto* edit = new TextBoxEdit(&host_);
    QPalette palette = edit->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    edit->setPlainText(text);
    if (selectAll)
        edit->selectAll();
    else
        edit->moveCursor(QTextCursor::End);
    edit->setGeometry(geom::rectToWidget(AnnotationEditing::textBoxFrame(topLeft), host_.height())
                          .toAlignedRect());
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    edit_ = edit;
}

QString InPlaceTextBox::text() const {
    return edit_ ? edit_->toPlainText() : QString();
}

void InPlaceTextBox::close() {
    if (!edit_)
        return;
    const bool hadFocus = edit_->hasFocus();
    delete edit_.data();
    edit_.clear();
    // Keys go back to the editor.
    if (hadFocus || !host_.focusWidget())
        host_.setFocus(Qt::OtherFocusReason);
}

} // namespace karvo
