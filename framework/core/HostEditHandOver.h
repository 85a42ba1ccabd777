// Host edit notifications raised on one thread and told to the host from another, coalesced per parameter.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace iplug {

// Fixed storage of one slot per parameter, so nothing can overflow: a slot keeps what the host still
// has to hear, which is whether a gesture began, the latest value and whether the gesture ended. Each
// drain tells it as begin, value, end in this order, and every begin the host heard gets its end.
// Edits in between two drains merge: the host hears one gesture with the latest value.
// Producers: any threads, lock-free, no allocation (the audio thread). A begin while the parameter's
// gesture is open, and an end while it is closed, are ignored.
// Consumer: one thread at a time (the main thread at the idle tick, or a format's flush); Drain does
// not allocate.
class HostEditHandOver {
public:
    enum class Kind { Begin, Value, End };

    // Allocates nParams slots; main thread.
    explicit HostEditHandOver(int nParams);
    ~HostEditHandOver();

    HostEditHandOver(const HostEditHandOver&) = delete;
    HostEditHandOver& operator=(const HostEditHandOver&) = delete;

    // Producer side; an index outside 0..nParams-1 is ignored.
    void Begin(int paramIdx) noexcept;
    void Value(int paramIdx, double normalized) noexcept;
    void End(int paramIdx) noexcept;

    // Calls deliver(Kind, paramIdx, normalized) for what is pending, parameter by parameter in index
    // order (normalized is meaningful for Kind::Value only). Consumer side.
    template <class Deliver> void Drain(Deliver&& deliver) {
        if (!mPending.exchange(false, std::memory_order_acq_rel)) return;
        for (int i = 0; i < mNParams; ++i) {
            Slot& slot = mSlots[static_cast<std::size_t>(i)];
            const std::uint32_t bits = slot.bits.fetch_and(kOpen, std::memory_order_acq_rel);
            if ((bits & kBegun) && !slot.hostHeardBegin) {
                deliver(Kind::Begin, i, 0.0);
                slot.hostHeardBegin = true;
            }
            if (bits & kValueSet) deliver(Kind::Value, i, slot.value.load(std::memory_order_relaxed));
            if (slot.hostHeardBegin && !(bits & kOpen)) {
                deliver(Kind::End, i, 0.0);
                slot.hostHeardBegin = false;
            }
        }
    }

    int NParams() const { return mNParams; }

private:
    static constexpr std::uint32_t kOpen = 1u;     // the producer's gesture is open
    static constexpr std::uint32_t kBegun = 2u;    // a gesture began since the last drain
    static constexpr std::uint32_t kValueSet = 4u; // a value is waiting

    struct Slot {
        std::atomic<std::uint32_t> bits{0u};
        std::atomic<double> value{0.0};
        bool hostHeardBegin = false; // consumer only
    };

    Slot* slotOf(int paramIdx) noexcept;
    void markPending() noexcept { mPending.store(true, std::memory_order_release); }

    int mNParams = 0;
    std::unique_ptr<Slot[]> mSlots;
    std::atomic<bool> mPending{false};
};

} // namespace iplug
