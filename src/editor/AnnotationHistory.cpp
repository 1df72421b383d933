// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/AnnotationHistory.h"

#include <utility>

namespace karvo {

// Turns edits of the annotation list into reversible steps and replays them either way. Which of a
// step's two snapshots is set decides its kind, so swapping them gives the inverse, and undo and
// redo both run through apply(). Recording does not touch the list; the caller has already edited
// it.
AnnotationChange AnnotationChange::inserted(std::size_t index, const Annotation& annotation) {
    return {index, std::nullopt, annotation};
}

AnnotationChange AnnotationChange::removed(std::size_t index, const Annotation& annotation) {
    return {index, annotation, std::nullopt};
}

AnnotationChange AnnotationChange::replaced(std::size_t index, const Annotation& before,
                                            const Annotation& after) {
    return {index, before, after};
}

AnnotationChange AnnotationChange::reversed() const {
    return {index, after, before};
}

bool AnnotationChange::apply(std::vector<Annotation>& list,
                             std::initializer_list<std::optional<std::size_t>*> indices) const {
    const auto at = [&] { return list.begin() + static_cast<std::ptrdiff_t>(index); };
    if (before && after) {
        if (index >= list.size())
            return false;
        list[index] = *after;
    } else if (after) {
        // Equality passes here, unlike in the other branches: inserting at size() appends.
        if (index > list.size())
            return false;
        list.insert(at(), *after);
        // An insertion at 2 turns a stored 2 into 3 and leaves 1 alone.
        for (std::optional<std::size_t>* i : indices)
            if (*i && **i >= index)
                ++**i;
    } else if (before) {
        if (index >= list.size())
            return false;
        list.erase(at());
        for (std::optional<std::size_t>* i : indices) {
            if (!*i)
                continue;
            // Removing 2 clears a stored 2 and turns 3 into 2.
            if (**i == index)
                i->reset();
            else if (**i > index)
                --**i;
        }
    }
    return true;
}

void AnnotationHistory::record(AnnotationChange change) {
    // With five steps and two undone, done_ is 3: steps 3 and 4 go, and done_ ends at 4.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(change));
    if (steps_.size() > maxSteps)
        steps_.pop_front();
    // Read after the trim, so done_ cannot exceed the steps kept.
    done_ = steps_.size();
}

std::optional<AnnotationChange>
AnnotationHistory::undo(std::vector<Annotation>& list,
                        std::initializer_list<std::optional<std::size_t>*> indices) {
    if (!canUndo())
        return std::nullopt;
    AnnotationChange change = steps_[done_ - 1].reversed();
    if (!change.apply(list, indices))
        return std::nullopt;
    // Moved only once apply() has succeeded, so a step that does not fit leaves the position
    // unchanged.
    --done_;
    return change;
}

std::optional<AnnotationChange>
AnnotationHistory::redo(std::vector<Annotation>& list,
                        std::initializer_list<std::optional<std::size_t>*> indices) {
    if (!canRedo())
        return std::nullopt;
    const AnnotationChange& change = steps_[done_];
    if (!change.apply(list, indices))
        return std::nullopt;
    ++done_;
    return change;
}

} // namespace karvo
