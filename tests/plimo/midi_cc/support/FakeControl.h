// Test helper: a control that records what the mapper tells it.
#pragma once

#include "plimo/midi_cc/IControllable.h"

#include <utility>
#include <vector>

namespace plimo::midi_cc::test {

struct FakeControl : IControllable {
    std::vector<int> ccs;
    std::vector<std::pair<double, double>> ranges;
    void setMappedCC(int cc) override { ccs.push_back(cc); }
    void setMappedRange(double min, double max) override { ranges.emplace_back(min, max); }
};

} // namespace plimo::midi_cc::test
