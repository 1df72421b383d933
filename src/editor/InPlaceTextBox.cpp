// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/InPlaceTextBox.h"

#include "core/Geometry.h"

#include <QApplication>
#include <QBasicTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimerEvent>

#include <algorithm>
#include <utility>

namespace karvo {

namespace {

class TextBoxEdit final : public QPlainTextEdit {
public:
    TextBoxEdit(QWidget* parent, const QColor& color, CursorControl& cursor,
                std::function<void()> onEscape, std::function<bool(const QKeyEvent&)> ignoresKey)
        : QPlainTextEdit(parent), color_(color), cursor_(cursor), onEscape_(std::move(onEscape)),
          ignoresKey_(std::move(ignoresKey)) {
        setFrameStyle(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // As the committed text wraps.
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        // No completion, capitalisation or other rewriting of what is typed.
        setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                            Qt::ImhNoTextHandles);
        document()->setDocumentMargin(0);
        setFont(annotationFont(TextAnnotation().fontSize));
        QPalette palette = this->palette();
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
            palette.setColor(role, color);
        palette.setColor(QPalette::Base, Qt::transparent);
        setPalette(palette);
        // Qt inverts the pixels under its caret, which over a screenshot is any colour; the
        // box draws its own.
        caretWidth_ = std::max(1, style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
        setCursorWidth(0);
        viewport()->setMouseTracking(true);
        viewport()->installEventFilter(this);
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { restartBlink(); });
    }

    bool isCaretShown() const { return caretOn_ && hasFocus(); }

protected:
    // While the box has the focus every key is its own: Return breaks the line, the editor's
    // letters and commands do not reach the editor. Escape ends the typing. The keys it is told
    // to ignore do nothing at all.
    void keyPressEvent(QKeyEvent* event) override {
        event->accept();
        if (ignoresKey_ && ignoresKey_(*event))
            return;
        if (event->key() == Qt::Key_Escape) {
            if (onEscape_)
                onEscape_();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        restartBlink();
    }

    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        if (!isCaretShown())
            return;
        QPainter painter(viewport());
        shownCaret_ = caretRect();
        painter.fillRect(shownCaret_, color_);
    }

    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        restartBlink();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        blink_.stop();
        repaintCaret();
    }

    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != blink_.timerId()) {
            QPlainTextEdit::timerEvent(event);
            return;
        }
        caretOn_ = !caretOn_;
        repaintCaret();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The editor sets the application's cursor, which hides the edit's own.
        if (watched == viewport() &&
            (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove))
            cursor_.set(Qt::IBeamCursor);
        return QPlainTextEdit::eventFilter(watched, event);
    }

private:
    QRect caretRect() const {
        const QRect r = cursorRect();
        return QRect(r.left(), r.top(), caretWidth_, r.height());
    }

    // Where it was drawn last and where it goes now.
    void repaintCaret() {
        viewport()->update(shownCaret_);
        viewport()->update(caretRect());
        shownCaret_ = QRect();
    }

    // Shown at once after every key and move, then blinking at the platform's rate.
    void restartBlink() {
        caretOn_ = true;
        const int flash = QApplication::cursorFlashTime();
        if (flash >= 2 && hasFocus())
            blink_.start(flash / 2, this);
        else
            blink_.stop();
        repaintCaret();
    }

    QColor color_;
    CursorControl& cursor_;
    std::function<void()> onEscape_;
    std::function<bool(const QKeyEvent&)> ignoresKey_;
    int caretWidth_ = 1;
    bool caretOn_ = true;
    QRect shownCaret_;
    QBasicTimer blink_;
};

} // namespace

InPlaceTextBox::~InPlaceTextBox() {
    delete edit_.data();
}

void InPlaceTextBox::open(const QPointF& topLeft, const QColor& color, const QString& text,
                          bool selectAll) {
    close();
    auto* edit = new TextBoxEdit(&host_, color, cursor_, onEscape, ignoresKey);
    edit->setPlainText(text);
    if (selectAll)
        edit->selectAll();
    else
        edit->moveCursor(QTextCursor::End);
    // Exactly the wrap width wide, wherever the corner falls between pixels.
    const QRectF frame =
        geom::rectToWidget(AnnotationEditing::textBoxFrame(topLeft), host_.height());
    edit->setGeometry(QRect(frame.topLeft().toPoint(), frame.size().toSize()));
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
    // Closing may come from the box's own key handler: it goes once that has returned.
    QPlainTextEdit* edit = edit_;
    edit_.clear();
    edit->hide();
    edit->deleteLater();
    // Keys go back to the editor.
    if (hadFocus || !host_.focusWidget() || host_.focusWidget() == edit)
        host_.setFocus(Qt::OtherFocusReason);
}

} // namespace karvo
