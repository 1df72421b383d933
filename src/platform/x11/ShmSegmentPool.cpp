// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ShmSegmentPool.h"

#include <algorithm>

namespace karvo {

// Hands out shared memory segments for captures and keeps them for reuse. acquire marks an entry
// busy and stamps it from two counters: clock_ orders the uses for eviction, request_ tells
// whether the latest request touched it. release clears the mark, and only unmarked entries are
// evicted or dropped. One mutex guards the entries and counters, and the helpers ending in Locked
// expect it to be held. The allocator is kept by reference and must outlive the pool.
ShmSegmentPool::ShmSegmentPool(ShmAllocator& allocator, std::size_t capBytes)
    : allocator_(allocator), capBytes_(capBytes) {}

ShmSegmentPool::~ShmSegmentPool() {
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_)
        allocator_.destroy(*e.segment);
}

ShmSegment* ShmSegmentPool::acquire(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    Entry* best = nullptr;
    for (Entry& e : entries_) {
        // Best fit: with 8 MB and 32 MB idle, a request for 6 MB takes the 8 MB one and leaves the
        // larger free.
        if (!e.busy && e.segment->bytes >= bytes &&
            (!best || e.segment->bytes < best->segment->bytes))
            best = &e;
    }
    if (best && !allocator_.map(*best->segment)) {
        // Gone from the system (the server let go of it): no use keeping it.
        allocator_.destroy(*best->segment);
        entries_.erase(entries_.begin() + (best - entries_.data()));
        best = nullptr;
    }
    if (!best) {
        std::optional<ShmSegment> made = allocator_.create(bytes);
        if (!made)
            return nullptr;
        entries_.push_back({std::make_unique<ShmSegment>(*made)});
        best = &entries_.back();
    }
    best->busy = true;
    best->lastUse = ++clock_;
    best->request = request_;
    // Taken before evicting, because an erase shifts the entries and can leave `best` pointing at
    // the wrong one. The segment itself lives on the heap and keeps its address.
    ShmSegment* segment = best->segment.get();
    evictLocked();
    return segment;
}

bool ShmSegmentPool::release(ShmSegment* segment) {
    std::lock_guard lock(mutex_);
    for (Entry& e : entries_) {
        if (e.segment.get() != segment)
            continue;
        allocator_.unmap(*segment);
        e.busy = false;
        e.lastUse = ++clock_;
        break;
    }
    evictLocked();
    return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.busy; });
}

void ShmSegmentPool::evictLocked() {
    std::size_t total = 0;
    for (const Entry& e : entries_)
        total += e.segment->bytes;
    // With a cap of 100 MB, an idle 60 MB segment and a newly acquired one of 50 MB total 110, so
    // the idle one goes and 50 remain.
    while (total > capBytes_) {
        auto newest =
            std::max_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!it->busy && it != newest &&
                (oldest == entries_.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (oldest == entries_.end())
            return; // only busy ones (and the newest) left
        total -= oldest->segment->bytes;
        allocator_.destroy(*oldest->segment);
        entries_.erase(oldest);
    }
}

void ShmSegmentPool::beginRequest() {
    std::lock_guard lock(mutex_);
    ++request_;
}

void ShmSegmentPool::dropLocked(bool (*drop)(const Entry&, std::uint64_t)) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Busy entries stay whatever `drop` says, as a capture is still using their memory.
        if (!it->busy && drop(*it, request_)) {
            allocator_.destroy(*it->segment);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void ShmSegmentPool::dropUnneeded() {
    std::lock_guard lock(mutex_);
    dropLocked([](const Entry& e, std::uint64_t latest) { return e.request != latest; });
}

void ShmSegmentPool::dropIdle() {
    std::lock_guard lock(mutex_);
    dropLocked([](const Entry&, std::uint64_t) { return true; });
}

std::size_t ShmSegmentPool::pooledBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const Entry& e : entries_)
        total += e.segment->bytes;
    return total;
}

std::size_t ShmSegmentPool::segmentCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace karvo
