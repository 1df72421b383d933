// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace karvo {

// A shared-memory segment the X server has attached.
struct ShmSegment {
    int id = -1;           // the system's segment id
    std::uint32_t xid = 0; // the server's name for it
    std::size_t bytes = 0;
    void* address = nullptr; // our mapping, only while a capture uses it
};

// Makes, maps and drops segments; the X11 capturer's one talks to the system and the server.
class ShmAllocator {
public:
    virtual ~ShmAllocator() = default;
    // A new segment of `bytes`, attached to the server and mapped; nothing when that fails.
    virtual std::optional<ShmSegment> create(std::size_t bytes) = 0;
    virtual bool map(ShmSegment& segment) = 0;
    virtual void unmap(ShmSegment& segment) = 0;
    // Detaches the server and unmaps; the system frees the segment once nobody holds it.
    virtual void destroy(ShmSegment& segment) = 0;
};

// Segments kept attached to the X server between captures: a fresh one costs the server a
// page fault per page on its first use, a kept one only the copy. Any idle segment large
// enough serves (the smallest such), idle ones go least recently used first once the pool
// holds more than `capBytes`, and the newest stays even when it alone is over the cap.
// Thread-safe.
class ShmSegmentPool {
public:
    ShmSegmentPool(ShmAllocator& allocator, std::size_t capBytes);
    ~ShmSegmentPool(); // every segment must have been released
    ShmSegmentPool(const ShmSegmentPool&) = delete;
    ShmSegmentPool& operator=(const ShmSegmentPool&) = delete;

    // A mapped segment of at least `bytes` for one capture, or nullptr.
    ShmSegment* acquire(std::size_t bytes);
    // Unmaps it and keeps it for the next capture (or evicts it). Returns true when no
    // segment is in use any more.
    bool release(ShmSegment* segment);

    // Starts a new capture request: segments used from now on count as needed.
    void beginRequest();
    // Drops the idle segments the latest request did not use (monitors that changed size or
    // went away).
    void dropUnneeded();
    // Drops every idle segment.
    void dropIdle();

    std::size_t pooledBytes() const;
    std::size_t segmentCount() const;

private:
    struct Entry {
        std::unique_ptr<ShmSegment> segment;
        bool busy = false;
        std::uint64_t lastUse = 0;
        std::uint64_t request = 0;
    };
    void evictLocked();
    void dropLocked(bool (*drop)(const Entry&, std::uint64_t));

    ShmAllocator& allocator_;
    const std::size_t capBytes_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 0;
    std::uint64_t request_ = 0;
};

} // namespace karvo
