// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/Annotation.h"

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

namespace karvo {

// One change of the annotation list at `index`: an insertion (only `after`), a removal (only
// `before`) or a replacement (both). Annotations are small values, so a step holds them whole.
struct AnnotationChange {
    std::size_t index = 0;
    std::optional<Annotation> before;
    std::optional<Annotation> after;

    static AnnotationChange inserted(std::size_t index, const Annotation& annotation);
    static AnnotationChange removed(std::size_t index, const Annotation& annotation);
    static AnnotationChange replaced(std::size_t index, const Annotation& before,
                                     const Annotation& after);

    // The same change the other way round.
    AnnotationChange reversed() const;
    // Applies the change to `list` and moves each of `indices` so that it names the same
    // annotation as before; an index of the removed annotation is cleared. Returns false, and
    // changes nothing, when `index` is not in the list (an insertion may append).
    bool apply(std::vector<Annotation>& list,
               std::initializer_list<std::optional<std::size_t>*> indices = {}) const;

    friend bool operator==(const AnnotationChange&, const AnnotationChange&) = default;
};

// The editor's undo and redo over the annotation list, one step per gesture. A new step after
// an undo drops the steps that could have been redone; the oldest steps go beyond maxSteps.
class AnnotationHistory final {
public:
    static constexpr std::size_t maxSteps = 500;

    // Records a change already made to the list.
    void record(AnnotationChange change);

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    std::size_t size() const { return steps_.size(); }

    // Takes back the last change made, or makes again the last one taken back, on `list` and
    // `indices` (AnnotationChange::apply). Returns the change as it was applied; none when
    // there is nothing to undo or redo, or the step does not fit the list.
    std::optional<AnnotationChange>
    undo(std::vector<Annotation>& list,
         std::initializer_list<std::optional<std::size_t>*> indices = {});
    std::optional<AnnotationChange>
    redo(std::vector<Annotation>& list,
         std::initializer_list<std::optional<std::size_t>*> indices = {});

private:
    std::deque<AnnotationChange> steps_;
    // Steps [0, done_) are applied; the rest can be redone.
    std::size_t done_ = 0;
};

} // namespace karvo
