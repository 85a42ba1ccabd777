// A value shared between threads where each read or write stands alone: an atomic with relaxed order.
#pragma once

#include <atomic>

template <typename T> class RelaxedAtomic {
public:
    static_assert(std::atomic<T>::is_always_lock_free);

    RelaxedAtomic(T initial = T{}) noexcept : value(initial) {}
    RelaxedAtomic(const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

    operator T() const noexcept { return value.load(std::memory_order_relaxed); }
    RelaxedAtomic& operator=(T v) noexcept {
        value.store(v, std::memory_order_relaxed);
        return *this;
    }
    T load() const noexcept { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
