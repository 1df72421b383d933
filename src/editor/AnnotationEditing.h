// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/Annotation.h"
#include "editor/AnnotationColors.h"
#include "editor/AnnotationHistory.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

namespace karvo {

// The in-place text box that text annotations are typed in. The view implements it with a
// text widget placed at textBoxFrame(topLeft); tests use a fake.
class AnnotationTextBox {
public:
    virtual ~AnnotationTextBox() = default;
    // Shows the box with its top-left corner at topLeft (view points, y up), takes the
    // keyboard focus, and selects all of `text` when asked to.
    virtual void open(const QPointF& topLeft, const QColor& color, const QString& text,
                      bool selectAll) = 0;
    virtual QString text() const = 0;
    virtual void close() = 0;
};

// What a press on the finished selection turned into.
enum class AnnotationPress {
    ignored,            // outside the selection and on no annotation
    editingText,        // a double click opened the text box on a text annotation
    draggingAnnotation, // an annotation was selected and is being moved or reshaped
    toolAction,         // the current tool acted inside the selection
};

// The annotation part of the editor, without any widget: the list, the one being drawn, the
// selection, moving and reshaping, and the rules of the text box. Everything is in view points
// (origin lower left, y up). Each change marks the area it affects; the view repaints only
// takeDirtyRects(). Each gesture that changes the list is one step of its undo history.
class AnnotationEditing final {
public:
    // Tolerance of every hit test the editor makes.
    static constexpr double hitTolerance = 10.0;
    // The text box: 200 points wide (long text wraps there), 100 high, hanging from its corner.
    static constexpr double textBoxWidth = TextAnnotation::wrapWidth;
    static constexpr double textBoxHeight = 100.0;

    // Not owned; without one, text input does nothing.
    void setTextBox(AnnotationTextBox* box) { textBox_ = box; }

    const std::vector<Annotation>& annotations() const { return annotations_; }
    const std::optional<Annotation>& currentAnnotation() const { return currentAnnotation_; }
    std::optional<std::size_t> selectedAnnotationIndex() const { return selectedIndex_; }
    bool isDraggingAnnotation() const { return isDraggingAnnotation_; }
    std::optional<QPointF> annotationDragStartPoint() const { return dragStartPoint_; }
    std::optional<AnnotationHandle> draggingHandle() const { return draggingHandle_; }
    std::optional<QPointF> textAnnotationPosition() const { return textPosition_; }
    std::optional<std::size_t> editingTextAnnotationIndex() const { return editingTextIndex_; }
    bool isTextInputOpen() const { return textPosition_.has_value(); }

    // Colour of annotations created from now on and of a new text when it is committed;
    // existing annotations and an open box keep theirs.
    QColor selectedAnnotationColor() const { return color_; }
    void setSelectedAnnotationColor(const QColor& color) { color_ = color; }

    // Adds an annotation on top.
    void appendAnnotation(const Annotation& annotation);

    // Takes back the last step (an annotation drawn, moved, reshaped, deleted, or a commit of
    // the text box), or makes again the last one taken back. The selection stays on the
    // annotation it named and is cleared when that one goes. Nothing happens, and false is
    // returned, with nothing to undo or redo, while the box is open, or while an annotation
    // is being drawn or dragged.
    bool undo();
    bool redo();
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    const AnnotationHistory& history() const { return history_; }

    // The topmost annotation hit at p.
    std::optional<std::size_t> annotationIndexAt(const QPointF& p) const;

    // A press while the text box is open: commits when p is outside the box. Returns whether
    // the box was open; the press then does nothing else, even inside the box.
    bool pressWhileTyping(const QPointF& p);

    // A press on the finished selection, after the view's toolbar and resize-handle checks:
    // a double click (clickCount 2) on a text annotation edits it; a press on any annotation
    // selects it and starts dragging it (or one of its handles); inside the selection the
    // current tool acts. The result says which happened.
    AnnotationPress press(const QPointF& p, int clickCount, AnnotationTool tool,
                          const QRectF& selectionRect);
    // Extends the annotation being drawn or drags the selected one. Tips and handles stay
    // inside the selection; a whole-annotation move does not. Returns whether it did either.
    bool drag(const QPointF& p, const QRectF& selectionRect);
    // Finishes drawing (a press without movement creates nothing) and dragging. Returns
    // whether it did either.
    bool release();

    // Removes the selected annotation, keeping the others in order.
    bool deleteSelected();
    void clearSelection();

    // Opens the box for a new text with its top-left corner at p.
    void startTextInput(const QPointF& p);
    // Closes the box and applies its text, trimmed: a new text annotation, a changed one, or
    // the removal of an edited one whose text became empty. Nothing when no box is open.
    void commitTextInput();
    // Opens the box on the text annotation at index, its text selected; returns whether it
    // did (not for other kinds, an invalid index or without a box).
    bool editTextAnnotation(std::size_t index);

    // The annotation layer of the overlay, with the painter in view points (y up): clipped to
    // the selection, the selected one decorated, the one being edited left out (its text is in
    // the box), the one being drawn on top without decoration. When `exposed` is valid,
    // annotations outside it are skipped.
    void paint(QPainter& painter, const QRectF& selectionRect,
               const QRectF& exposed = QRectF()) const;
    // The same, skipping annotations that meet none of the exposed rectangles; none skipped
    // when there are none.
    void paint(QPainter& painter, const QRectF& selectionRect,
               const std::vector<QRectF>& exposed) const;

    // The area changed since the last call, in view points; empty when nothing changed.
    QRectF takeDirtyRect();
    // The same area as rectangles that may leave out what a line or an arrow crossing it
    // does not touch (Annotation::coverRects); none when nothing changed. Like
    // takeDirtyRect(), it starts the next area afresh.
    std::vector<QRectF> takeDirtyRects();

    // Frame of the text box whose top-left corner is topLeft (y up).
    static QRectF textBoxFrame(const QPointF& topLeft);
    // p moved into r (read through its minimum and maximum).
    static QPointF limitToRect(const QPointF& p, const QRectF& r);

private:
    bool isValidIndex(std::optional<std::size_t> index) const {
        return index && *index < annotations_.size();
    }
    void select(std::size_t index);
    void removeAt(std::size_t index);
    // Records the move or reshape of the annotation being dragged, if it changed.
    void recordDrag();
    bool isMidGesture() const;
    bool applyStep(const std::optional<AnnotationChange>& applied);
    void markDirty(const Annotation& annotation);
    void markDirty(const QRectF& rect);

    std::vector<Annotation> annotations_;
    std::optional<Annotation> currentAnnotation_;
    std::optional<std::size_t> selectedIndex_;
    bool isDraggingAnnotation_ = false;
    std::optional<QPointF> dragStartPoint_;
    std::optional<AnnotationHandle> draggingHandle_;
    // The dragged annotation as it was at the press.
    std::optional<Annotation> dragOrigin_;
    QColor color_ = systemColor::red;
    std::optional<QPointF> textPosition_;
    std::optional<std::size_t> editingTextIndex_;
    AnnotationTextBox* textBox_ = nullptr;
    AnnotationHistory history_;
    QRectF dirty_;
    std::vector<QRectF> dirtyRects_;
};

} // namespace karvo
