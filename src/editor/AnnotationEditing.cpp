// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/AnnotationEditing.h"

#include "core/Geometry.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace karvo {

// The annotation goes to the end of the list, which is the top of the drawing order, and is
// recorded with the index it has there, so the push must come before the record.
void AnnotationEditing::appendAnnotation(const Annotation& annotation) {
    annotations_.push_back(annotation);
    history_.record(AnnotationChange::inserted(annotations_.size() - 1, annotation));
    markDirty(annotation);
}

bool AnnotationEditing::undo() {
    // A drag or an open text box is recorded only when it ends. A step in between would change the
    // list under the gesture.
    if (isMidGesture())
        return false;
    // The history gets both indices along with the list, because a step that inserts or removes an
    // annotation shifts the ones behind it.
    return applyStep(history_.undo(annotations_, {&selectedIndex_, &editingTextIndex_}));
}

bool AnnotationEditing::redo() {
    if (isMidGesture())
        return false;
    return applyStep(history_.redo(annotations_, {&selectedIndex_, &editingTextIndex_}));
}

bool AnnotationEditing::isMidGesture() const {
    return isTextInputOpen() || currentAnnotation_ || isDraggingAnnotation_;
}

bool AnnotationEditing::applyStep(const std::optional<AnnotationChange>& applied) {
    if (!applied)
        return false;
    // Where the annotation was and where it is now.
    if (applied->before)
        markDirty(*applied->before);
    if (applied->after)
        markDirty(*applied->after);
    return true;
}

std::optional<std::size_t> AnnotationEditing::annotationIndexAt(const QPointF& p) const {
    // Goes from the last annotation to the first, since later ones are painted on top. The test
    // comes before the decrement, so the unsigned index ends at 0 and an empty list is never
    // entered.
    for (std::size_t i = annotations_.size(); i-- > 0;) {
        if (annotations_[i].hitTest(p, hitTolerance))
            return i;
    }
    return std::nullopt;
}

// Returns true for a press inside the box as well as outside; only one outside commits the text.
bool AnnotationEditing::pressWhileTyping(const QPointF& p) {
    if (!isTextInputOpen())
        return false;
    if (!geom::contains(textBoxFrame(*textPosition_), p))
        commitTextInput();
    return true;
}

// Existing annotations come before the tool and before the selectionRect check, so one that is hit
// can be dragged even from outside the rectangle. If a double click cannot open the text for
// editing, the press falls through to an ordinary drag.
AnnotationPress AnnotationEditing::press(const QPointF& p, int clickCount, AnnotationTool tool,
                                         const QRectF& selectionRect) {
    const std::optional<std::size_t> hit = annotationIndexAt(p);
    if (clickCount == 2 && hit && annotations_[*hit].as<TextAnnotation>() &&
        editTextAnnotation(*hit))
        return AnnotationPress::editingText;

    if (hit) {
        select(*hit);
        // Text has no handles, so it is always moved whole.
        draggingHandle_ = annotations_[*hit].grabHandle(p);
        isDraggingAnnotation_ = true;
        dragStartPoint_ = p;
        // The state before the drag, which recordDrag() compares with the result to make one
        // history step of the whole gesture.
        dragOrigin_ = annotations_[*hit];
        return AnnotationPress::draggingAnnotation;
    }

    if (!geom::contains(selectionRect, p))
        return AnnotationPress::ignored;

    switch (tool) {
    case AnnotationTool::none:
        clearSelection();
        break;
    case AnnotationTool::arrow:
    case AnnotationTool::line:
    case AnnotationTool::rectangle:
        clearSelection();
        // Kept outside the list until release(), so an unfinished shape is neither hit-tested nor
        // in the history.
        currentAnnotation_ = Annotation::create(tool, p, color_);
        break;
    case AnnotationTool::text:
        clearSelection();
        commitTextInput();
        startTextInput(p);
        break;
    }
    return AnnotationPress::toolAction;
}

bool AnnotationEditing::drag(const QPointF& p, const QRectF& selectionRect) {
    bool handled = false;
    if (currentAnnotation_) {
        // Marked before and after the change, so that the old drawing is erased as well as the new
        // one painted.
        markDirty(*currentAnnotation_);
        // The start stays at the press, so an arrow points from there to the pointer.
        currentAnnotation_->setEndPoint(limitToRect(p, selectionRect));
        markDirty(*currentAnnotation_);
        handled = true;
    }
    if (isDraggingAnnotation_ && isValidIndex(selectedIndex_)) {
        Annotation copy = annotations_[*selectedIndex_];
        markDirty(copy);
        if (!draggingHandle_) {
            if (dragStartPoint_) {
                copy.moveBy(p.x() - dragStartPoint_->x(), p.y() - dragStartPoint_->y());
                // The reference point follows the pointer, so each call adds only the latest
                // movement: a press at x 10 followed by drags to 14 and 20 shifts by 4 and then 6.
                // Without this the second shift would be 10.
                dragStartPoint_ = p;
            }
        } else {
            // Only a dragged handle is held inside the selection; moving the whole annotation is
            // not limited.
            copy.reshape(*draggingHandle_, limitToRect(p, selectionRect));
        }
        markDirty(copy);
        annotations_[*selectedIndex_] = std::move(copy);
        handled = true;
    }
    return handled;
}

bool AnnotationEditing::release() {
    bool handled = false;
    if (currentAnnotation_) {
        // A click without a drag leaves both points equal. Such a shape is dropped, but the
        // release still counts as handled.
        if (!geom::samePoint(currentAnnotation_->startPoint(), currentAnnotation_->endPoint())) {
            annotations_.push_back(*currentAnnotation_);
            history_.record(
                AnnotationChange::inserted(annotations_.size() - 1, *currentAnnotation_));
        }
        markDirty(*currentAnnotation_);
        currentAnnotation_.reset();
        handled = true;
    }
    if (isDraggingAnnotation_) {
        // The annotation stays selected.
        recordDrag();
        isDraggingAnnotation_ = false;
        dragStartPoint_.reset();
        draggingHandle_.reset();
        handled = true;
    }
    return handled;
}

bool AnnotationEditing::deleteSelected() {
    if (!isValidIndex(selectedIndex_))
        return false;
    // Deleted while still being dragged: the move so far is a step of its own.
    recordDrag();
    // Must follow recordDrag(), which looks the annotation up in the list and would no longer find
    // it.
    removeAt(*selectedIndex_);
    selectedIndex_.reset();
    return true;
}

void AnnotationEditing::clearSelection() {
    // The decoration has to be repainted away, and the index is needed to find it, so this comes
    // before the reset.
    if (isValidIndex(selectedIndex_))
        markDirty(annotations_[*selectedIndex_]);
    selectedIndex_.reset();
}

void AnnotationEditing::startTextInput(const QPointF& p) {
    if (!textBox_)
        return;
    textPosition_ = p;
    textBox_->open(p, color_, QString(), false);
}

void AnnotationEditing::commitTextInput() {
    // Does nothing when no box is open, so callers need not check first.
    if (!textBox_ || !textPosition_)
        return;
    // Inner line breaks stay.
    const QString text = textBox_->text().trimmed();
    if (editingTextIndex_) {
        const std::size_t i = *editingTextIndex_;
        // Cleared before the list changes, so that removeAt() does not adjust an index that is no
        // longer in use. The local copy carries on.
        editingTextIndex_.reset();
        if (i < annotations_.size()) {
            // Clearing all the text of an existing annotation deletes it, as a step that can be
            // undone.
            if (text.isEmpty()) {
                removeAt(i);
            } else if (auto* edited = annotations_[i].as<TextAnnotation>()) {
                const Annotation before = annotations_[i];
                // Drawn again now that the box is gone, even when the text stayed the same.
                markDirty(before);
                edited->text = text;
                markDirty(annotations_[i]);
                if (annotations_[i] != before)
                    history_.record(AnnotationChange::replaced(i, before, annotations_[i]));
            }
        }
    } else if (!text.isEmpty()) {
        // The colour chosen by now, not the one the box was opened with.
        appendAnnotation(TextAnnotation(*textPosition_, color_, text));
    }
    textBox_->close();
    textPosition_.reset();
}

bool AnnotationEditing::editTextAnnotation(std::size_t index) {
    if (!textBox_ || index >= annotations_.size() || !annotations_[index].as<TextAnnotation>())
        return false;
    // Committing an open box may remove an annotation before this one; find it again by id.
    const QUuid id = annotations_[index].id();
    commitTextInput();
    const auto it = std::find_if(annotations_.begin(), annotations_.end(),
                                 [&](const Annotation& a) { return a.id() == id; });
    if (it == annotations_.end())
        return false;
    const std::size_t i = static_cast<std::size_t>(it - annotations_.begin());
    const TextAnnotation& edited = *it->as<TextAnnotation>();

    // Set only after commitTextInput(), which clears both this index and the position.
    editingTextIndex_ = i;
    textPosition_ = edited.startPoint;
    textBox_->open(edited.startPoint, edited.color, edited.text, true);
    clearSelection();
    // The view stops drawing it while the box shows its text.
    markDirty(*it);
    return true;
}

void AnnotationEditing::paint(QPainter& painter, const QRectF& selectionRect,
                              const QRectF& exposed) const {
    // An exposed rectangle without area turns into an empty list, which means that everything is
    // painted.
    paint(painter, selectionRect,
          exposed.isValid() ? std::vector<QRectF>{exposed} : std::vector<QRectF>());
}

void AnnotationEditing::paint(QPainter& painter, const QRectF& selectionRect,
                              const std::vector<QRectF>& exposed) const {
    const auto isExposed = [&exposed](const QRectF& bounds) {
        return exposed.empty() || std::any_of(exposed.begin(), exposed.end(), [&](const QRectF& r) {
                   return bounds.intersects(r);
               });
    };
    painter.save();
    // Intersecting keeps the clip the caller has already set.
    painter.setClipRect(geom::standardized(selectionRect), Qt::IntersectClip);
    for (std::size_t i = 0; i < annotations_.size(); ++i) {
        if (editingTextIndex_ == i)
            continue;
        Annotation copy = annotations_[i];
        // The selection comes from selectedIndex_, whatever flag the stored annotation carries. It
        // is set before bounds() is asked, so that an exposed decoration is enough to have the
        // annotation drawn.
        copy.setSelected(selectedIndex_ == i);
        if (!isExposed(copy.bounds()))
            continue;
        copy.draw(painter);
    }
    // Painted last, on top of the others, and without the exposure test.
    if (currentAnnotation_) {
        Annotation copy = *currentAnnotation_;
        copy.setSelected(false);
        copy.draw(painter);
    }
    painter.restore();
}

// The united rectangle and the list describe the same changes, so taking either one clears both.
QRectF AnnotationEditing::takeDirtyRect() {
    dirtyRects_.clear();
    return std::exchange(dirty_, QRectF());
}

std::vector<QRectF> AnnotationEditing::takeDirtyRects() {
    dirty_ = QRectF();
    return std::exchange(dirtyRects_, {});
}

QRectF AnnotationEditing::textBoxFrame(const QPointF& topLeft) {
    // The frame hangs down from topLeft, so with y up its origin is one box height lower.
    return QRectF(topLeft.x(), topLeft.y() - textBoxHeight, textBoxWidth, textBoxHeight);
}

QPointF AnnotationEditing::limitToRect(const QPointF& p, const QRectF& r) {
    // Each axis is limited on its own: in a rectangle from 0 to 100 the point (130, 40) becomes
    // (100, 40).
    return QPointF(std::max(geom::minX(r), std::min(p.x(), geom::maxX(r))),
                   std::max(geom::minY(r), std::min(p.y(), geom::maxY(r))));
}

void AnnotationEditing::select(std::size_t index) {
    if (selectedIndex_ == index)
        return;
    clearSelection();
    selectedIndex_ = index;
    markDirty(annotations_[index]);
}

void AnnotationEditing::removeAt(std::size_t index) {
    // Marked first, as the annotation is gone from the list once the removal is applied.
    markDirty(annotations_[index]);
    // Applied as its redo would be: the other indices stay on the annotations they named.
    AnnotationChange removal = AnnotationChange::removed(index, annotations_[index]);
    if (removal.apply(annotations_, {&selectedIndex_, &editingTextIndex_}))
        history_.record(std::move(removal));
}

void AnnotationEditing::recordDrag() {
    if (!dragOrigin_)
        return;
    // Emptying dragOrigin_ makes sure a drag is recorded once at most, even when deleteSelected()
    // and then release() both call this.
    const Annotation origin = *std::exchange(dragOrigin_, std::nullopt);
    // Searched by id, because the index may have changed since the press.
    const auto it = std::find_if(annotations_.begin(), annotations_.end(),
                                 [&](const Annotation& a) { return a.id() == origin.id(); });
    if (it == annotations_.end() || *it == origin)
        return;
    history_.record(AnnotationChange::replaced(static_cast<std::size_t>(it - annotations_.begin()),
                                               origin, *it));
}

void AnnotationEditing::markDirty(const Annotation& annotation) {
    // Decorated bounds cover both the selected and the plain drawing.
    Annotation decorated = annotation;
    decorated.setSelected(true);
    for (const QRectF& r : decorated.coverRects())
        markDirty(r);
}

void AnnotationEditing::markDirty(const QRectF& rect) {
    if (rect.isEmpty())
        return;
    // QRectF's union spans the gap between distant changes, while the list keeps them apart for
    // callers that repaint piece by piece.
    dirty_ |= rect;
    dirtyRects_.push_back(rect);
}

} // namespace karvo
