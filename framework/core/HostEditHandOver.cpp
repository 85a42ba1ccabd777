/*
 * Keeps one slot per parameter, holding an atomic set of flags and the latest normalized value.
 * Begin, Value and End update a slot, and each update that takes effect marks the hand-over
 * pending.
 */
#include "framework/core/HostEditHandOver.h"

namespace iplug {

HostEditHandOver::HostEditHandOver(int nParams)
    : mNParams(nParams > 0 ? nParams : 0),
      mSlots(std::make_unique<Slot[]>(static_cast<std::size_t>(mNParams))) {}

HostEditHandOver::~HostEditHandOver() = default;

HostEditHandOver::Slot* HostEditHandOver::slotOf(int paramIdx) noexcept {
    if (paramIdx < 0 || paramIdx >= mNParams) return nullptr;
    return &mSlots[static_cast<std::size_t>(paramIdx)];
}

void HostEditHandOver::Begin(int paramIdx) noexcept {
    Slot* slot = slotOf(paramIdx);
    if (!slot) return;
    std::uint32_t bits = slot->bits.load(std::memory_order_relaxed);
    do {
        // A Begin while the slot is already open is ignored. kBegun is not cleared by End, so a
        // begin and end with no read between them still carry both flags.
        if (bits & kOpen) return;
    } while (!slot->bits.compare_exchange_weak(bits, bits | kOpen | kBegun, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    markPending();
}

void HostEditHandOver::Value(int paramIdx, double normalized) noexcept {
    Slot* slot = slotOf(paramIdx);
    if (!slot) return;
    // The value is stored before the flag, so a reader that acquires kValueSet also sees it.
    // Repeated values overwrite each other, and only the last is kept.
    slot->value.store(normalized, std::memory_order_relaxed);
    slot->bits.fetch_or(kValueSet, std::memory_order_acq_rel);
    markPending();
}

void HostEditHandOver::End(int paramIdx) noexcept {
    Slot* slot = slotOf(paramIdx);
    if (!slot) return;
    std::uint32_t bits = slot->bits.load(std::memory_order_relaxed);
    do {
        // An End without an open Begin is ignored.
        if (!(bits & kOpen)) return;
    } while (!slot->bits.compare_exchange_weak(bits, bits & ~kOpen, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    markPending();
}

} // namespace iplug
