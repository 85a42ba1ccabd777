// Fixed-capacity lock-free hand-over of records from audio threads (any number of producers) to the
// one thread at a time that writes them.
#pragma once

#include "plog/Record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plog {

// A bounded queue of cells with sequence numbers: a producer claims a position with one compare-exchange
// and publishes the cell with a release store; it never waits and never allocates. A full queue refuses
// the record and counts it. The consumer side must be serialised by the caller.
template <std::size_t Capacity> class RecordHandOver {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    RecordHandOver() {
        for (std::size_t i = 0; i < Capacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    RecordHandOver(const RecordHandOver&) = delete;
    RecordHandOver& operator=(const RecordHandOver&) = delete;

    // Any thread; false (and counted as dropped) when the queue is full.
    bool push(const RecordData& record) noexcept {
        std::size_t pos = enqueuePos_.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &cells_[pos & (Capacity - 1)];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<std::ptrdiff_t>(sequence - pos);
            if (lag == 0) {
                if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (lag < 0) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                pos = enqueuePos_.load(std::memory_order_relaxed);
            }
        }
        cell->record = record;
        // the records dropped before this one are told before it
        cell->droppedBefore = dropped_.exchange(0, std::memory_order_relaxed);
        cell->sequence.store(pos + 1, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest published record, with the number of records dropped just before it.
    bool pop(RecordData& record, std::uint64_t& droppedBefore) noexcept {
        Cell& cell = cells_[dequeuePos_ & (Capacity - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence - (dequeuePos_ + 1)) < 0) return false;
        record = cell.record;
        droppedBefore = cell.droppedBefore;
        cell.sequence.store(dequeuePos_ + Capacity, std::memory_order_release);
        ++dequeuePos_;
        return true;
    }

    // Consumer: records dropped since the last record that got in.
    std::uint64_t takeDropped() noexcept { return dropped_.exchange(0, std::memory_order_relaxed); }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        std::uint64_t droppedBefore = 0;
        RecordData record;
    };

    Cell cells_[Capacity];
    alignas(64) std::atomic<std::size_t> enqueuePos_{0};
    alignas(64) std::atomic<std::uint64_t> dropped_{0};
    std::size_t dequeuePos_ = 0;
};

} // namespace plog
