/*
 * Drives a Vesk instance the way a host would, for tests. makeReadyVesk makes the reset,
 * sample-rate and restart calls in that order, and setParam sets a plain value and then reports it
 * as host automation. runBlock gives ProcessBlock pointer arrays into copied buffers, and
 * targetsOf first runs an empty block so the chain has read the current parameters before its ramp
 * targets and block settings are copied out. LogCapture adds itself as an appender of logger 0 and
 * removes itself when destroyed; its readers take the same mutex as write.
 */
#include "VeskFixture.h"

#include "plog/Logger.h"

#include <algorithm>
#include <cstring>

namespace vesk_test {

std::unique_ptr<Vesk> makeReadyVesk(double sampleRate) {
    auto v = std::make_unique<Vesk>(iplug::InstanceInfo{});
    v->OnParamReset(iplug::kReset);
    v->SetSampleRate(sampleRate);
    v->ResetProcessing();
    return v;
}

void setParam(Vesk& v, int paramIdx, double plain) {
    // The value is set before OnParamChange is called, so the change report reads the new value.
    v.GetParam(paramIdx)->Set(plain);
    v.OnParamChange(paramIdx, iplug::kHost, -1);
}

Channels runBlock(Vesk& v, const Channels& inputs) {
    // The inputs are copied so that the caller's vectors stay as they were, whatever the block
    // does through its input pointers.
    Channels in = inputs;
    // Each output channel is as long as input channel 0 and starts at zero; with no input channels
    // the block has zero frames.
    Channels out(inputs.size(), std::vector<double>(inputs.empty() ? 0 : inputs[0].size(), 0.0));
    const int n = inputs.empty() ? 0 : static_cast<int>(inputs[0].size());
    double* inPtrs[2] = {nullptr, nullptr};
    double* outPtrs[2] = {nullptr, nullptr};
    // Only the first two channels get pointers. A single channel leaves the second pointer null,
    // and a third input channel comes back as zeros, since ProcessBlock never sees it.
    for (std::size_t c = 0; c < in.size() && c < 2; ++c) {
        inPtrs[c] = in[c].data();
        outPtrs[c] = out[c].data();
    }
    v.ProcessBlock(inPtrs, outPtrs, n);
    return out;
}

void setWetOnly(Vesk& v) {
    setParam(v, Vesk::ParamCompressionAmnt, 0.0);
    setParam(v, Vesk::ParamOrder, 0);
    setParam(v, Vesk::ParamFltPosition, 4);
    setParam(v, Vesk::ParamMixMode, 1);
    setParam(v, Vesk::ParamDry, 0.0);
}

void emptyBlock(Vesk& v) { runBlock(v, Channels(2, std::vector<double>())); }

Targets targetsOf(Vesk& v) {
    // The empty block makes the audio path read the parameter values, so the ramp targets below
    // match the current settings.
    emptyBlock(v);
    const AudioChain& chain = v.audioChain();
    const auto& s = chain.blockSettings();
    using R = AudioChain::RampId;
    return {chain.ramp(R::APre).to(),
            chain.ramp(R::APost).to(),
            chain.ramp(R::AExtra).to(),
            chain.ramp(R::DryGain).to(),
            chain.ramp(R::WetGain).to(),
            chain.ramp(R::FilterMix).to(),
            s.order,
            s.compStagesX2,
            s.debrick,
            s.polarity,
            s.filterPosition,
            s.filterMode,
            s.cutoff,
            s.resonance};
}

void restoreUIScale(Vesk& v, float scale) {
    iplug::ByteChunk chunk;
    v.SerializeState(chunk);
    // the scale is the chunk's last field
    const double wide = scale;
    // Overwrites the last eight bytes with the scale widened to double, which works only while the
    // chunk ends with that field.
    std::memcpy(chunk.GetData() + chunk.Size() - sizeof(double), &wide, sizeof(double));
    v.UnserializeState(chunk, 0);
}

LogCapture::LogCapture() { plog::init<0>(plog::debug, this); }

LogCapture::~LogCapture() {
    // Removes this appender from the logger's list, so no record reaches it after it is destroyed.
    plog::get<0>()->editAppenders([this](std::vector<plog::IAppender*>& sinks) {
        sinks.erase(std::remove(sinks.begin(), sinks.end(), this), sinks.end());
    });
}

void LogCapture::write(const plog::Record& record) {
    std::lock_guard lock(mutex);
    recorded.push_back({record.getSeverity(), record.getMessage()});
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    // This is called before the lock is taken: if it delivers records through write, write takes
    // the same mutex.
    plog::get<0>()->deliverHandedOver();
    std::lock_guard lock(mutex);
    return recorded;
}

int LogCapture::count(const std::string& message) const {
    // Records handed over but not yet delivered are flushed first, so that they are counted too.
    plog::get<0>()->deliverHandedOver();
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(recorded.begin(), recorded.end(),
                                          [&](const Entry& e) { return e.message == message; }));
}

} // namespace vesk_test
