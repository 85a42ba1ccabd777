/*
 * Records host edit notifications into a fixed array of slots without locks or allocation. Each
 * record claims the next index with fetch_add, writes the edit, then publishes it with a release
 * store of the slot's ready flag. HostEdits reads up to the claimed count with acquire loads and
 * skips slots still being written. Claims past the array only advance the counter, which
 * DroppedHostEdits reports.
 */
#include "framework/core/IPlugTestBase.h"

#include <algorithm>

namespace iplug {

IPlugTestBase::IPlugTestBase(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config) {
    SetChannelConnections(kInput, 0, MaxNChannels(kInput), true);
    SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), true);
}

IPlugTestBase::~IPlugTestBase() = default;

void IPlugTestBase::BeginInformHostOfParamChange(int paramIdx) { record(HostEdit::kBegin, paramIdx, 0.0); }

void IPlugTestBase::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    record(HostEdit::kValue, paramIdx, normalizedValue);
}

void IPlugTestBase::EndInformHostOfParamChange(int paramIdx) { record(HostEdit::kEnd, paramIdx, 0.0); }

void IPlugTestBase::record(HostEdit::Kind kind, int paramIdx, double normalized) {
    const int slot = mNextSlot.fetch_add(1, std::memory_order_relaxed);
    // The counter still grows past the array, so the overflow is counted; e.g. 4100 records leave
    // 4 dropped.
    if (slot >= kMaxHostEdits) return; // counted as dropped
    Slot& s = mSlots[static_cast<std::size_t>(slot)];
    s.edit = HostEdit{kind, paramIdx, normalized};
    // The release pairs with the acquire in HostEdits, so a slot read as ready shows the whole
    // edit.
    s.ready.store(true, std::memory_order_release);
}

std::vector<IPlugTestBase::HostEdit> IPlugTestBase::HostEdits() const {
    // Caps at the array size, since the counter may have run past it.
    const int n = std::min(mNextSlot.load(std::memory_order_relaxed), kMaxHostEdits);
    std::vector<HostEdit> edits;
    edits.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Slot& s = mSlots[static_cast<std::size_t>(i)];
        // A slot that was claimed but not yet marked ready is left out of this snapshot.
        if (s.ready.load(std::memory_order_acquire)) edits.push_back(s.edit);
    }
    return edits;
}

int IPlugTestBase::DroppedHostEdits() const {
    return std::max(mNextSlot.load(std::memory_order_relaxed) - kMaxHostEdits, 0);
}

void IPlugTestBase::ClearHostEdits() {
    // The flags are cleared before the counter is reset, so slots reused afterwards start as not
    // ready.
    for (auto& s : mSlots) s.ready.store(false, std::memory_order_relaxed);
    mNextSlot.store(0, std::memory_order_relaxed);
}

} // namespace iplug
