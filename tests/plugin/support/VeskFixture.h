// Helpers for tests of the plug-in class: a ready instance, parameter edits, block runs and log capture.
#pragma once

#include "plog/IAppender.h"
#include "plugin/Vesk.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// Restores the instance's own state with the editor scale changed to scale, as a host's restore does:
// the scale waits for the editor.
void restoreUIScale(Vesk& v, float scale);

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
