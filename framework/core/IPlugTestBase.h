// A plug-in base without a host, for tests: records the host edit notifications it would have sent.
#pragma once

#include "framework/core/IPlugAPIBase.h"
#include "framework/core/IPlugProcessor.h"
#include "framework/core/InstanceInfo.h"

#include <array>
#include <atomic>
#include <vector>

namespace iplug {

// Connects every channel of both directions at construction, like a host that chose the largest
// configuration. The notification record is lock-free and never allocates, so the audio thread may add
// to it; it holds the first kMaxHostEdits notifications and counts the rest as dropped.
class IPlugTestBase : public IPlugAPIBase, public IPlugProcessor {
public:
    struct HostEdit {
        enum Kind { kBegin, kValue, kEnd };
        Kind kind = kBegin;
        int paramIdx = -1;
        double normalized = 0.0; // kValue only
        bool operator==(const HostEdit&) const = default;
    };

    static constexpr int kMaxHostEdits = 4096;

    IPlugTestBase(const InstanceInfo& info, const Config& config);
    ~IPlugTestBase() override;

    void BeginInformHostOfParamChange(int paramIdx) override;
    void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;

    // The complete notifications so far, in the order they were recorded. Any thread.
    std::vector<HostEdit> HostEdits() const;
    int DroppedHostEdits() const;
    // Only while nothing else records.
    void ClearHostEdits();

private:
    struct Slot {
        HostEdit edit;
        std::atomic<bool> ready{false};
    };

    void record(HostEdit::Kind kind, int paramIdx, double normalized);

    std::array<Slot, kMaxHostEdits> mSlots;
    std::atomic<int> mNextSlot{0};
};

} // namespace iplug
