/*
 * Loads a VST 2.4 module and drives its effect through the dispatcher. The constructor creates the
 * processing instance and a second instance used for text conversions. It then reads the class
 * info, each parameter's value at open and its option count, and builds the parameter list.
 * Conversions between normalised values, plain values and texts set a value on the second instance
 * and put back the value it had. configure must run while switched off, before step and process.
 * The host callback finds this object through the effect's user pointer.
 */
#include "host/vst2/Vst2Plugin.h"

#include "host/HostError.h"
#include "host/vst2/Vst2Editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace veskhost::vst2 {

namespace {

using EntryProc = AEffect* (*)(audioMasterCallback);

// Strings the host reads from the effect get room well beyond the interface's limits, so a plug-in
// that overruns them is caught by the sanitizers rather than silently cut.
constexpr int kStringRoom = 256;

// The number at the start of a display text, when the whole text is a number (a label may follow).
bool parseNumber(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod skips leading spaces. The text is a number only if something was consumed, the result
    // is finite, and nothing but a space-led label follows. For example, "3.5 dB" gives 3.5, while
    // "3.5dB" and "Sine" are rejected.
    value = std::strtod(begin, &end);
    return end != begin && std::isfinite(value) && (*end == '\0' || *end == ' ');
}

// The interface's version in decimal digits (10108) as "1.1.8".
std::string versionText(VstIntPtr v) {
    // Works on the decimal digits, so 2400 gives "0.24.0".
    return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}

std::string fourCC(int id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<unsigned>(id) >> shift) & 0xFF);
        s += c >= 32 && c < 127 ? c : '?';
    }
    return s;
}

} // namespace

bool Vst2Plugin::isVst2(const SharedLibrary& library) {
    return library.symbol("VSTPluginMain") != nullptr || library.symbol("main") != nullptr;
}

Vst2Plugin::Vst2Plugin(std::unique_ptr<SharedLibrary> library, EventLoop* runLoop)
    : library_(std::move(library)), runLoop_(runLoop) {
    auto entry = reinterpret_cast<EntryProc>(library_->symbol("VSTPluginMain"));
    // VSTPluginMain is preferred, and main is tried only when it is absent.
    if (!entry) entry = reinterpret_cast<EntryProc>(library_->symbol("main"));
    if (!entry) throw HostError("not a VST 2.4 module (no VSTPluginMain): " + library_->path());
    // The effect may call hostCallback during this call, before user is set. Those calls get only
    // the default answers.
    effect_ = entry(&Vst2Plugin::hostCallback);
    if (!effect_) throw HostError("the module did not create an effect: " + library_->path());
    if (effect_->magic != kEffectMagic) {
        effect_ = nullptr;
        throw HostError("the module's effect record has no VST 2.4 magic: " + library_->path());
    }
    // The second instance gets no user pointer from here, so its host calls also take the default
    // answers in hostCallback.
    effect_->user = this;
    // A constructor that throws runs no destructor, so any failure after effOpen closes both
    // instances here before rethrowing.
    try {
        dispatch(effOpen);
        // Texts and conversions go to an instance of their own: the interface converts only the current
        // value, and setting one back as its float would move the live instance's values.
        texts_ = entry(&Vst2Plugin::hostCallback);
        // If the second entry call fails or gives a record without the magic, texts_ falls back to
        // effect_. Conversions then briefly change the live instance's values.
        if (texts_ && texts_->magic == kEffectMagic)
            texts_->dispatcher(texts_, effOpen, 0, 0, nullptr, 0.0f);
        else
            texts_ = effect_;
        readInfo();
        for (int i = 0; i < effect_->numParams; ++i) {
            // Defaults are read from the processing instance before any conversion has touched a
            // value.
            defaults_.push_back(effect_->getParameter(effect_, i));
            optionCounts_.push_back(countOptions(i));
        }
        // Holds one empty map per parameter, so plainToNormalized and setParameter can index by
        // id.
        plainTexts_.assign(defaults_.size(), {});
        // queryParameters reads defaults_, so it must come after the loop that fills it.
        parameters_ = queryParameters();
    } catch (...) {
        close();
        throw;
    }
}

Vst2Plugin::~Vst2Plugin() { close(); }

void Vst2Plugin::close() {
    // effect_ is null after a close, which makes a second close, such as the destructor's, a
    // no-op.
    if (!effect_) return;
    // The effect is switched off before effClose, and the second instance is closed first, only
    // when it is a separate instance.
    stop();
    if (texts_ && texts_ != effect_) texts_->dispatcher(texts_, effClose, 0, 0, nullptr, 0.0f);
    texts_ = nullptr;
    dispatch(effClose);
    effect_ = nullptr;
}

VstIntPtr Vst2Plugin::dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt) const {
    // Needs an open effect, because effect_ is null after close.
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

VstIntPtr Vst2Plugin::hostCallback(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                   float opt) {
    auto* self = effect ? static_cast<Vst2Plugin*>(effect->user) : nullptr;
    if (self) return self->onHostCall(opcode, index, value, ptr, opt);
    // Without a user pointer, only audioMasterVersion gets a non-zero answer.
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr Vst2Plugin::onHostCall(int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    switch (opcode) {
    // The requested width comes in index and the height in value. The answer is 1 only when a
    // handler is set and accepts the size.
    case audioMasterSizeWindow: return sizeWindow_ && sizeWindow_({index, static_cast<int>(value)}) ? 1 : 0;
    case audioMasterVersion: return kVstVersion;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
        // Locked because editCalls copies the list under the same mutex. The thread id records
        // which thread the plug-in called from.
        std::lock_guard lock(callsLock_);
        calls_.push_back({opcode, index, opt, std::this_thread::get_id()});
        return 0;
    }
    // Points at time_, which configure resets and process advances after each block.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&time_);
    // The sample rate is truncated to a whole number.
    case audioMasterGetSampleRate: return static_cast<VstIntPtr>(config_.sampleRate);
    case audioMasterGetBlockSize: return config_.maxBlock;
    case audioMasterGetCurrentProcessLevel:
        return config_.offline ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr) std::strcpy(static_cast<char*>(ptr), "vesk-host");
        return ptr ? 1 : 0;
    default: return 0;
    }
}

std::unique_ptr<PluginEditor> Vst2Plugin::createEditor(PluginEditor::ResizeRequest onResize) {
    // An effect without the editor flag gives null before the run loop is checked, so it never
    // throws here.
    if (!(effect_->flags & effFlagsHasEditor)) return nullptr;
    if (!runLoop_) throw HostError("the plug-in was loaded without a run loop for its editor");
    return std::make_unique<Vst2Editor>(*this, *runLoop_, std::move(onResize));
}

double Vst2Plugin::parameterValue(uint32_t id) const {
    // Any id outside the parameter range reads as 0.
    if (id >= static_cast<uint32_t>(effect_->numParams)) return 0.0;
    return effect_->getParameter(effect_, static_cast<int>(id));
}

std::vector<Vst2Plugin::HostCall> Vst2Plugin::editCalls() const {
    std::lock_guard lock(callsLock_);
    // Returns a copy taken under the lock.
    return calls_;
}

std::string Vst2Plugin::paramString(int opcode, int index) const {
    char text[kStringRoom] = {};
    texts_->dispatcher(texts_, opcode, index, 0, text, 0.0f);
    // The last byte is forced to NUL so a text that fills the buffer still ends within it.
    text[kStringRoom - 1] = '\0';
    return text;
}

void Vst2Plugin::readInfo() {
    char text[kStringRoom] = {};
    auto read = [&](int opcode) {
        // Clearing before each opcode makes a plug-in that writes nothing yield an empty string,
        // not the previous answer.
        std::memset(text, 0, sizeof text);
        dispatch(opcode, 0, 0, text);
        text[kStringRoom - 1] = '\0';
        return std::string(text);
    };
    info_.format = "VST2";
    info_.plainValues = false;
    info_.modulePath = library_->path();
    info_.vendor = read(effGetVendorString);
    PluginInfo::ClassInfo c;
    c.id = fourCC(effect_->uniqueID);
    c.name = read(effGetEffectName);
    // The product string is used only when the effect name is empty.
    if (c.name.empty()) c.name = read(effGetProductString);
    c.category = dispatch(effGetPlugCategory) == kPlugCategEffect ? "Effect" : "Other";
    c.vendor = info_.vendor;
    c.version = versionText(dispatch(effGetVendorVersion));
    c.sdkVersion = "VST " + std::to_string(dispatch(effGetVstVersion));
    c.flags = static_cast<uint32_t>(effect_->flags);
    c.cardinality = effect_->numPrograms;
    info_.classes = {c};
    info_.chosenClass = 0;
    info_.buses.clear();
    // The input bus is listed only with at least one input, while the output bus is always listed.
    if (effect_->numInputs > 0) info_.buses.push_back({"Input", "audio", "input", effect_->numInputs, true});
    info_.buses.push_back({"Output", "audio", "output", effect_->numOutputs, true});
    // A writable array is used because effCanDo takes a non-const pointer. Only an answer of
    // exactly 1 adds the 16-channel event bus.
    char midi[] = "receiveVstMidiEvent";
    if (dispatch(effCanDo, 0, 0, midi) == 1)
        info_.buses.push_back({"MIDI Input", "event", "input", 16, true});
}

int Vst2Plugin::countOptions(int index) const {
    double number = 0.0;
    // Checks the display of the second instance's current value: if it reads as a number, the
    // parameter counts as continuous (0 options).
    if (parseNumber(paramString(effGetParamDisplay, index), number)) return 0;
    // Shown by name: a list of options, entered by their index.
    const float before = texts_->getParameter(texts_, index);
    int options = 1;
    float last = -1.0f;
    // Enters "0", "1", and so on as text, stopping at the first rejected entry, at the first value
    // not above the previous one, or at 1024. For example, values 0, 0.5 and 1 followed by a
    // rejected "3" give 3. A rejected "0" still gives 1.
    for (int k = 0; k < 1024; ++k) {
        std::string t = std::to_string(k);
        if (texts_->dispatcher(texts_, effString2Parameter, index, 0, t.data(), 0.0f) != 1) break;
        const float v = texts_->getParameter(texts_, index);
        if (v <= last) break;
        last = v;
        options = k + 1;
    }
    // Puts back the value the second instance had before counting.
    texts_->setParameter(texts_, index, before);
    return options;
}

std::vector<ParameterInfo> Vst2Plugin::queryParameters() const {
    std::vector<ParameterInfo> parameters;
    for (int i = 0; i < effect_->numParams; ++i) {
        ParameterInfo p;
        p.id = static_cast<uint32_t>(i);
        p.title = paramString(effGetParamName, i);
        p.units = paramString(effGetParamLabel, i);
        p.defaultNormalized = defaults_[static_cast<size_t>(i)];
        p.defaultText = displayText(p.id, p.defaultNormalized);
        p.automatable = dispatch(effCanBeAutomated, i) == 1;
        // Counted again here, while normalizedToPlain keeps using optionCounts_ from open.
        const int options = countOptions(i);
        // Gives 0 steps for a continuous parameter and 2 steps for three options.
        p.stepCount = std::max(options - 1, 0);
        // With options, the plain range runs from 0 to options-1. Otherwise it is the number shown
        // at 0 and at 1.
        p.minPlain = toPlain(options, p.id, 0.0);
        p.maxPlain = toPlain(options, p.id, 1.0);
        p.defaultPlain = toPlain(options, p.id, p.defaultNormalized);
        parameters.push_back(std::move(p));
    }
    return parameters;
}

double Vst2Plugin::plainToNormalized(uint32_t id, double plain) const {
    const int i = static_cast<int>(id);
    if (i >= effect_->numParams) return 0.0;
    char text[64];
    // %.17g keeps every digit of the double, so the text entered matches the plain value exactly.
    std::snprintf(text, sizeof text, "%.17g", plain);
    const std::optional<double> normalized = parseText(id, text);
    // A rejected text gives the live instance's current value.
    if (!normalized) return effect_->getParameter(effect_, i);
    // The map is keyed by the exact normalised value. If 440 enters as 0.25, then
    // setParameter(0.25) later enters "440" again.
    plainTexts_[static_cast<size_t>(i)][*normalized] = text;
    return *normalized;
}

std::optional<double> Vst2Plugin::parseText(uint32_t id, const std::string& text) const {
    const int i = static_cast<int>(id);
    if (i >= effect_->numParams) return std::nullopt;
    const float before = texts_->getParameter(texts_, i);
    // Copied because the dispatcher takes a writable buffer.
    std::string entry = text;
    if (texts_->dispatcher(texts_, effString2Parameter, i, 0, entry.data(), 0.0f) != 1) return std::nullopt;
    const double normalized = texts_->getParameter(texts_, i);
    texts_->setParameter(texts_, i, before);
    return normalized;
}

double Vst2Plugin::normalizedToPlain(uint32_t id, double normalized) const {
    const int i = static_cast<int>(id);
    // Out-of-range ids return the normalised value unchanged.
    if (i >= effect_->numParams) return normalized;
    return toPlain(optionCounts_[static_cast<size_t>(i)], id, normalized);
}

double Vst2Plugin::toPlain(int options, uint32_t id, double normalized) const {
    // Rounds to the nearest option. With 3 options, 0.4 gives round(0.8), which is 1.
    if (options > 0) return std::round(std::clamp(normalized, 0.0, 1.0) * (options - 1));
    double number = normalized;
    // If the display text is not a number, the normalised value itself comes back.
    parseNumber(displayText(id, normalized), number);
    return number;
}

std::string Vst2Plugin::displayText(uint32_t id, double normalized) const {
    const int i = static_cast<int>(id);
    if (i >= effect_->numParams) return {};
    const float before = texts_->getParameter(texts_, i);
    // When the value equals the current one after conversion to float, the set and restore pair is
    // skipped.
    if (static_cast<float>(normalized) == before) return paramString(effGetParamDisplay, i);
    texts_->setParameter(texts_, i, static_cast<float>(normalized));
    std::string text = paramString(effGetParamDisplay, i);
    texts_->setParameter(texts_, i, before);
    return text;
}

void Vst2Plugin::setParameter(uint32_t id, double normalized) {
    // setParameter reads the live maps, while process reads the copy taken at configure.
    if (static_cast<int>(id) < effect_->numParams) set(id, normalized, plainTexts_[id]);
}

void Vst2Plugin::set(uint32_t id, double normalized, PlainTexts& texts) const {
    const int i = static_cast<int>(id);
    // Text entry is used only for an exact key the plug-in accepts as text. Anything else, such as
    // 0.2500001 next to a stored 0.25, goes in as a float.
    if (const auto known = texts.find(normalized);
        known != texts.end() && dispatch(effString2Parameter, i, 0, known->second.data()) == 1)
        return;
    effect_->setParameter(effect_, i, static_cast<float>(normalized));
}

std::vector<uint8_t> Vst2Plugin::state() {
    void* data = nullptr;
    // Index 0 asks for the bank chunk. The bytes stay the plug-in's, so they are copied out at
    // once.
    const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
    // A zero size or a null pointer throws instead of returning empty state.
    if (size <= 0 || !data) throw HostError("the plug-in did not give its state");
    const auto* bytes = static_cast<const uint8_t*>(data);
    return {bytes, bytes + size};
}

void Vst2Plugin::setState(std::span<const uint8_t> state) {
    // A writable copy is made because effSetChunk takes a non-const pointer.
    std::vector<uint8_t> copy(state.begin(), state.end());
    if (dispatch(effSetChunk, 0, static_cast<VstIntPtr>(copy.size()), copy.data()) != 1)
        throw HostError("the plug-in rejected the state");
}

bool Vst2Plugin::supportsPrecision(int bits) const {
    // 32-bit is always accepted, and 64-bit only with effFlagsCanDoubleReplacing.
    return bits == 32 || (bits == 64 && (effect_->flags & effFlagsCanDoubleReplacing));
}

void Vst2Plugin::configure(const ProcessConfig& config) {
    if (active_) throw HostError("cannot change the processing setup while switched on");
    if (config.precision != 32 && config.precision != 64) throw HostError("precision must be 32 or 64");
    if (!supportsPrecision(config.precision))
        throw HostError("the plug-in cannot process " + std::to_string(config.precision) + "-bit samples");
    // The channel count must lie between 1 and the effect's output count.
    if (config.channels < 1 || config.channels > effect_->numOutputs)
        throw HostError("the plug-in does not accept " + std::to_string(config.channels) + "-channel audio");
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(config.sampleRate));
    dispatch(effSetBlockSize, 0, config.maxBlock);
    dispatch(effSetProcessPrecision, 0,
             config.precision == 64 ? kVstProcessPrecision64 : kVstProcessPrecision32);
    // an arrangement with room for its speakers behind it
    alignas(VstSpeakerArrangement) unsigned char
        inBytes[sizeof(VstSpeakerArrangement) + 2 * sizeof(VstSpeakerProperties)]{};
    alignas(VstSpeakerArrangement) unsigned char outBytes[sizeof(inBytes)]{};
    auto* ins = reinterpret_cast<VstSpeakerArrangement*>(inBytes);
    auto* outs = reinterpret_cast<VstSpeakerArrangement*>(outBytes);
    ins->type = outs->type = config.channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    ins->numChannels = outs->numChannels = config.channels;
    // A refused arrangement is tolerated only when the requested channel count already equals the
    // effect's output count.
    if (dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(ins), outs) != 1 &&
        config.channels != effect_->numOutputs)
        throw HostError("the plug-in does not accept " + std::to_string(config.channels) + "-channel audio");
    config_ = config;
    buffers_.prepare(config);
    // A snapshot is taken, so plainToNormalized calls made after configure do not change what
    // process uses.
    processTexts_ = plainTexts_;
    midi_.clear();
    // Reserving room for 1024 events keeps process from allocating until more than 1024 are
    // queued.
    midi_.reserve(1024);
    eventList_.reserve(sizeof(VstEvents) + 1024 * sizeof(VstEvent*));

    // The transport restarts from sample 0, playing at 120 BPM in 4/4.
    time_ = VstTimeInfo{};
    time_.sampleRate = config.sampleRate;
    time_.tempo = 120.0;
    time_.timeSigNumerator = 4;
    time_.timeSigDenominator = 4;
    time_.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
}

bool Vst2Plugin::step(Step step) {
    switch (step) {
    case Step::Activate:
        dispatch(effMainsChanged, 0, 1);
        active_ = true;
        break;
    case Step::StartProcessing:
        dispatch(effStartProcess);
        // StartProcessing marks processing only when already active. Deactivate clears both flags.
        processing_ = active_;
        break;
    case Step::StopProcessing:
        dispatch(effStopProcess);
        processing_ = false;
        break;
    case Step::Deactivate:
        dispatch(effMainsChanged, 0, 0);
        processing_ = active_ = false;
        break;
    }
    return true;
}

void Vst2Plugin::process(const double* const* in, double* const* out, int32_t frames,
                         std::span<const HostEvent> events) {
    // Zero frames is allowed, but any frame count above maxBlock throws.
    if (!processing_ || frames < 0 || frames > config_.maxBlock)
        throw HostError("process called outside start/stop or with a block larger than the maximum");
    for (const HostEvent& e : events) {
        if (e.kind == HostEvent::Kind::Parameter) {
            // Parameter events with ids out of range are dropped.
            if (static_cast<int>(e.paramId) < effect_->numParams)
                set(e.paramId, e.normalized, processTexts_[e.paramId]);
        } else {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = sizeof(VstMidiEvent);
            // Offsets in a zero-frame flush are dropped, so those events land at the start of the
            // next block.
            m.deltaFrames = frames > 0 ? e.offset : 0;
            // Every non-parameter event becomes a control change. Only the low four bits of the
            // channel are kept, so channel 17 gives status 0xB1.
            m.midiData[0] = static_cast<unsigned char>(0xB0 | (e.channel & 0x0F));
            m.midiData[1] = static_cast<unsigned char>(e.controller & 0x7F);
            m.midiData[2] = static_cast<unsigned char>(e.value & 0x7F);
            midi_.push_back(m);
        }
    }
    // A zero-frame call only queues; the MIDI waits in midi_ for the next block.
    if (frames == 0) return;
    if (!midi_.empty()) {
        // The buffer is sized for the VstEvents header plus one pointer per queued event.
        eventList_.assign(sizeof(VstEvents) + midi_.size() * sizeof(VstEvent*), 0);
        auto* list = reinterpret_cast<VstEvents*>(eventList_.data());
        list->numEvents = static_cast<int>(midi_.size());
        // The pointers aim into midi_, which is cleared only after effProcessEvents returns.
        for (size_t k = 0; k < midi_.size(); ++k) list->events[k] = reinterpret_cast<VstEvent*>(&midi_[k]);
        dispatch(effProcessEvents, 0, 0, list);
        midi_.clear();
    }

    buffers_.load(in, frames);
    if (config_.precision == 64)
        effect_->processDoubleReplacing(effect_, buffers_.in64(), buffers_.out64(), frames);
    else
        effect_->processReplacing(effect_, buffers_.in32(), buffers_.out32(), frames);
    buffers_.store(out, frames);
    time_.samplePos += frames;
    // Assumes a constant tempo. At 48000 Hz and 120 BPM, after 48000 samples ppqPos is 2.
    time_.ppqPos = time_.samplePos / config_.sampleRate * time_.tempo / 60.0;
}

void Vst2Plugin::stop() {
    // Steps down in reverse order and drops any queued MIDI.
    if (processing_) step(Step::StopProcessing);
    if (active_) step(Step::Deactivate);
    midi_.clear();
}

} // namespace veskhost::vst2
