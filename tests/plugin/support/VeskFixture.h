// Helpers for tests of the plug-in class: a ready instance, parameter edits, block runs and log capture.
#pragma once

#include "plog/IAppender.h"
#include "plugin/Vesk.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The private state of an instance, for the tests that look inside the audio path (audio-side fields:
// read them between blocks, on the thread that runs them).
struct VeskTestAccess {
    static std::uint64_t instanceNumber(const Vesk& v) { return v.instanceNumber; }
    static auto& blockCounter(Vesk& v) { return v.blockCounter; }
    static auto& hostInfo(Vesk& v) { return v.hostInfo; }
    static auto* createEditorGraphics(Vesk& v) { return v.createEditorGraphics(); }
    static const auto& settings(Vesk& v) { return v.settings; }
    static double sampleRate(const Vesk& v) { return v.sampleRate; }
    static auto& aPre(Vesk& v) { return v.aPre; }
    static auto& aPost(Vesk& v) { return v.aPost; }
    static auto& aExtra(Vesk& v) { return v.aExtra; }
    static auto& dryGain(Vesk& v) { return v.dryGain; }
    static auto& wetGain(Vesk& v) { return v.wetGain; }
    static auto& filterMix(Vesk& v) { return v.filterMix; }
    static auto& stageMemory(Vesk& v) { return v.stageMemory; }
    static bool declickPending(const Vesk& v) { return v.declickPending; }
    static auto& filters(Vesk& v) { return v.filters; }
    static auto& dcBlocker(Vesk& v) { return v.dcBlocker; }
    static const auto& outputClipper(Vesk& v) { return v.outputClipper; }
    static auto& scratchBuffers(Vesk& v) { return v.scratchBuffers; }
    static auto& wetBuffer(Vesk& v) { return v.wetBuffer; }
    static auto& filterScratch(Vesk& v) { return v.filterScratch; }
};

namespace vesk_test {

using Channels = std::vector<std::vector<double>>;

// A new instance after the parameter reset report and a processing restart at sampleRate.
std::unique_ptr<Vesk> makeReadyVesk(double sampleRate = 48000.0);

// Sets a parameter's plain value and notifies the instance, as host automation does.
void setParam(Vesk& v, int paramIdx, double plain);

// Settings under which the output is the input times the wet gain (with its polarity): no compression,
// order 0, no filter, no dry signal.
void setWetOnly(Vesk& v);

// A block without samples: the audio path reads the parameter values and carries out a restart.
void emptyBlock(Vesk& v);

// The targets and settings the audio path takes from the parameter values, read by an empty block.
struct Targets {
    double aPre, aPost, aExtra, dryGain, wetGain, filterMix;
    int order;
    bool compStagesX2;
    double debrick, polarity;
    int filterPosition;
    SvfMode filterMode;
    double cutoff, resonance;
};
Targets targetsOf(Vesk& v);

// Runs one block over copies of the inputs; returns the outputs (as many channels as inputs).
Channels runBlock(Vesk& v, const Channels& inputs);

// Records the messages and severities written through the process-wide logger while it lives.
class LogCapture : public plog::IAppender {
public:
    struct Entry {
        plog::Severity severity;
        std::string message;
    };
    LogCapture();
    ~LogCapture() override;
    void write(const plog::Record& record) override;
    std::vector<Entry> entries() const;
    int count(const std::string& message) const;

private:
    mutable std::mutex mutex;
    std::vector<Entry> recorded;
};

} // namespace vesk_test
