/*
 * Adapts the plug-in core to the VST2 effect record. The constructor fills the record with static
 * entry points, and each of them finds the instance through effect->object. The dispatcher runs an
 * idle tick before every opcode; the tick serves the idle run loop and deferred editor releases,
 * but only on the idle thread (the constructing thread, or the thread that opened the editor). The
 * InUse guard keeps one thread id in an atomic, so idle work, editor opening and closing, and
 * effClose do not overlap, and it notices when the same thread comes back in. Programs are slots
 * of serialized state, and each audio call first reads the transport and drains queued MIDI.
 */
#include "framework/vst2/IPlugVST2.h"

#include "framework/core/TextCopy.h"
#include "framework/graphics/EmbeddedEditor.h"
#include "framework/vst2/ProgramChunks.h"
#include "framework/vst2/Vst2IdleRunLoop.h"

#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace iplug {

namespace {

// Largest chunk the wrapper takes from a host.
constexpr VstIntPtr kMaxChunkBytes = 16 * 1024 * 1024;

// A null effect, or an object the destructor cleared, gives nullptr; each entry point checks for
// it before use.
IPlugVST2* instanceOf(AEffect* effect) { return effect ? static_cast<IPlugVST2*>(effect->object) : nullptr; }

// Builds the arrangement in storage the caller owns, which must hold channels speakers: mono type
// and speaker for one channel, otherwise the stereo type with speakers kSpeakerL + index, so 2
// channels give L then R.
VstSpeakerArrangement* arrangementIn(unsigned char* storage, int channels) {
    auto* arr = reinterpret_cast<VstSpeakerArrangement*>(storage);
    arr->type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    arr->numChannels = channels;
    for (int ch = 0; ch < channels; ++ch) arr->speakers[ch].type = channels == 1 ? kSpeakerM : kSpeakerL + ch;
    return arr;
}

// The value whose text, cut as effGetParamDisplay cuts it for a host's buffer (today's or the 8 bytes
// hosts once passed), is `text`: the host reads back what it shows.
bool valueOfShownText(const IParam& param, const char* text, double& plain) {
    // Each display text is tried at both cut lengths, and the first exact match wins; a parameter
    // with no display texts never matches, and the caller then refuses the text.
    for (int i = 0; i < param.GetNDisplayTexts(); ++i) {
        double value = 0.0;
        const char* option = param.GetDisplayTextAtIdx(i, &value);
        for (int size : {vst2::kParamStrLen, vst2::kShortParamStrLen}) {
            char shown[vst2::kParamStrLen];
            copyTextCut(shown, option, size);
            if (std::strcmp(shown, text) == 0) {
                plain = param.Constrain(value);
                return true;
            }
        }
    }
    return false;
}

// A null arrangement counts as neither mono nor stereo.
bool isMonoOrStereo(const VstSpeakerArrangement* arr) {
    return arr && (arr->numChannels == 1 || arr->numChannels == 2);
}

} // namespace

// mIdleThread starts as the constructing thread; openEditorInUse moves it to the thread that
// opened the editor and releaseEditor moves it back. A negative preset count gives no slots.
IPlugVST2::IPlugVST2(const InstanceInfo& info, const Config& config)
    : IPlugWrapperCore(config, "VST2"),
      mHostCallback(reinterpret_cast<HostCallback>(info.vst2HostCallback)),
      mMainThread(std::this_thread::get_id()),
      mIdleThread(mMainThread),
      mPresets(static_cast<std::size_t>(std::max(config.nPresets, 0))) {
    mAEffect.magic = kEffectMagic;
    mAEffect.dispatcher = &IPlugVST2::dispatcherProc;
    // hosts of 2.4 call processReplacing; the old accumulating entry gets the same behaviour
    mAEffect.process = &IPlugVST2::processReplacingProc;
    mAEffect.setParameter = &IPlugVST2::setParameterProc;
    mAEffect.getParameter = &IPlugVST2::getParameterProc;
    mAEffect.processReplacing = &IPlugVST2::processReplacingProc;
    mAEffect.processDoubleReplacing = &IPlugVST2::processDoubleReplacingProc;
    mAEffect.numPrograms = config.nPresets;
    mAEffect.numParams = config.nParams;
    // The record advertises the maximum channel counts; mNumInputs and mNumOutputs start at the
    // same values, and setSpeakerArrangement may lower them for later blocks.
    mAEffect.numInputs = MaxNChannels(kInput);
    mAEffect.numOutputs = MaxNChannels(kOutput);
    mAEffect.flags = effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing |
                     (config.plugDoesChunks ? effFlagsProgramChunks : 0);
    mAEffect.initialDelay = config.latency;
    mAEffect.object = this;
    mAEffect.uniqueID = config.uniqueID;
    mAEffect.version = Vst2Version(config.vendorVersion);
    mNumInputs = MaxNChannels(kInput);
    mNumOutputs = MaxNChannels(kOutput);
    // the idle tick runs on the same seam as in the other formats, served from the host's calls
    auto runLoop = std::make_unique<Vst2IdleRunLoop>();
    // A non-owning pointer kept for idleTick and Embed; AttachRunLoop takes the unique_ptr and
    // with it ownership.
    mIdleRunLoop = runLoop.get();
    AttachRunLoop(std::move(runLoop));
}

// Splits the packed version into major (upper 16 bits), minor (bits 8 to 15) and patch (low byte),
// then gives major*10000 + minor*100 + patch; for example 0x00010203 gives 1*10000 + 2*100 + 3 =
// 10203.
int IPlugVST2::Vst2Version(int packedVersion) {
    const auto v = static_cast<unsigned>(packedVersion);
    return static_cast<int>((v >> 16) * 10000 + ((v >> 8) & 0xFFu) * 100 + (v & 0xFFu));
}

IPlugVST2::~IPlugVST2() { mAEffect.object = nullptr; }

// The editor is made on first use at the configured size. Resize requests go to the host as
// audioMasterSizeWindow, and a nonzero answer counts as done.
igraphics::EmbeddedEditor& IPlugVST2::GetEditor() {
    if (!mEditor) {
        mEditor = std::make_unique<igraphics::EmbeddedEditor>(*this, GetEditorWidth(), GetEditorHeight());
        mEditor->SetHostResizeHandler([this](int width, int height) {
            return callHost(audioMasterSizeWindow, width, height, nullptr, 0.f) != 0;
        });
        // the editor has closed; the next service lets it go
        mEditor->SetLostHandler([this] { mEditorLost = true; });
    }
    return *mEditor;
}

// Without a host callback every request answers 0, which callers read as a refusal or as no data.
VstIntPtr IPlugVST2::callHost(int opcode, int index, VstIntPtr value, void* ptr, float opt) const {
    return mHostCallback ? mHostCallback(const_cast<AEffect*>(&mAEffect), opcode, index, value, ptr, opt) : 0;
}

// --- host edit notifications -------------------------------------------------------------------

void IPlugVST2::SendHostEdit(HostEditKind kind, int paramIdx, double normalizedValue) {
    // Begin and End bracket a gesture; Value sends the normalized value as the float that
    // audioMasterAutomate carries.
    switch (kind) {
    case HostEditKind::Begin: callHost(audioMasterBeginEdit, paramIdx, 0, nullptr, 0.0f); break;
    case HostEditKind::Value:
        callHost(audioMasterAutomate, paramIdx, 0, nullptr, static_cast<float>(normalizedValue));
        break;
    case HostEditKind::End: callHost(audioMasterEndEdit, paramIdx, 0, nullptr, 0.0f); break;
    }
}

// Claims the instance for this thread by swapping the empty id for its own, and holds it until the
// destructor runs.
IPlugVST2::InUse::InUse(IPlugVST2& plug, Mode mode) : mPlug(plug) {
    const std::thread::id me = std::this_thread::get_id();
    // A failed exchange loads the holder's id into inside. If it is this thread, the call is
    // nested: it is marked reentered and takes nothing. If another thread holds it, Try gives up
    // and Wait yields and retries. inside is reset to the empty id before each retry because the
    // exchange overwrote it; a spurious failure of the weak exchange leaves inside empty and
    // simply loops.
    for (std::thread::id inside; !(mTaken = plug.mUser.compare_exchange_weak(inside, me));
         inside = std::thread::id()) {
        if (inside == me) {
            mReentered = true;
            return;
        }
        if (inside != std::thread::id() && mode == Mode::Try) return;
        std::this_thread::yield(); // another thread finishes its idle tick
    }
}

IPlugVST2::InUse::~InUse() {
    // Only a guard that took the slot empties it, so an inner reentered guard leaves the outer one
    // holding.
    if (mTaken) mPlug.mUser.store(std::thread::id());
}

// Runs only on the idle thread and only when no one holds the instance, and a busy or nested call
// skips the tick instead of waiting. Pending run-loop work is served first, then any deferred
// editor release.
void IPlugVST2::idleTick() {
    if (std::this_thread::get_id() != mIdleThread.load()) return;
    const InUse use(*this, InUse::Mode::Try);
    if (!use.Taken()) return;
    mIdleRunLoop->Serve();
    serveEditor();
}

// --- entry points of the effect record ----------------------------------------------------------

VstIntPtr IPlugVST2::dispatcherProc(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr,
                                    float opt) {
    IPlugVST2* plug = instanceOf(effect);
    if (!plug) return 0;
    // effClose is handled here rather than in dispatch because it deletes the instance, so no tick
    // may run and nothing may touch plug afterwards. Wait holds off a tick on another thread; a
    // close nested in the instance's own work takes nothing and skips the release.
    if (opcode == effClose) {
        // the editor's controls go while the plug-in they show still exists
        {
            const InUse use(*plug, InUse::Mode::Wait);
            if (use.Taken()) plug->releaseEditor();
        }
        // The guard's braces end before delete, so its destructor's store lands on a live
        // instance.
        delete plug;
        return 1;
    }
    return plug->dispatch(opcode, index, value, ptr, opt);
}

void IPlugVST2::setParameterProc(AEffect* effect, int index, float value) {
    IPlugVST2* plug = instanceOf(effect);
    // A change the core refuses, or one for an unknown index, returns before the idle tick.
    if (!plug || !plug->ApplyHostParamChange(index, value, -1)) return;
    plug->idleTick();
}

float IPlugVST2::getParameterProc(AEffect* effect, int index) {
    IPlugVST2* plug = instanceOf(effect);
    // An unknown index reads as 0; otherwise the tick runs, then the normalized value is returned
    // as a float.
    if (!plug || !plug->GetParam(index)) return 0.0f;
    plug->idleTick();
    return static_cast<float>(plug->GetParam(index)->GetNormalized());
}

void IPlugVST2::processReplacingProc(AEffect* effect, float** inputs, float** outputs, int frames) {
    // Both float entries, process and processReplacing, land here; the pointer arrays travel
    // untyped, and is64 tells process which sample type they hold.
    if (IPlugVST2* plug = instanceOf(effect))
        plug->process(reinterpret_cast<void* const*>(inputs), reinterpret_cast<void* const*>(outputs), frames,
                      false);
}

void IPlugVST2::processDoubleReplacingProc(AEffect* effect, double** inputs, double** outputs, int frames) {
    if (IPlugVST2* plug = instanceOf(effect))
        plug->process(reinterpret_cast<void* const*>(inputs), reinterpret_cast<void* const*>(outputs), frames,
                      true);
}

// --- dispatcher ---------------------------------------------------------------------------------

VstIntPtr IPlugVST2::dispatch(int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    // Every opcode, including the editor ones, gets a tick first; it does nothing off the idle
    // thread or while the instance is held.
    idleTick();
    switch (opcode) {
    case effOpen: OnParamReset(kReset); return 0;
    case effSetProgram: setProgram(static_cast<int>(value)); return 0;
    case effGetProgram: return mCurrentPreset;
    case effSetProgramName:
        // The name is cut to kProgNameLen before it is stored; with no preset slots mCurrentPreset
        // is 0, which is not below 0, so the name is dropped.
        if (ptr && mCurrentPreset < static_cast<int>(mPresets.size())) {
            char name[vst2::kProgNameLen];
            copyTextCut(name, static_cast<const char*>(ptr), vst2::kProgNameLen);
            mPresets[static_cast<std::size_t>(mCurrentPreset)].name = name;
        }
        return 0;
    case effGetProgramName:
        // With no preset slots the host gets an empty name.
        if (mCurrentPreset < static_cast<int>(mPresets.size()))
            copyTextCut(static_cast<char*>(ptr),
                        mPresets[static_cast<std::size_t>(mCurrentPreset)].name.c_str(), vst2::kProgNameLen);
        else
            copyTextCut(static_cast<char*>(ptr), "", vst2::kProgNameLen);
        return 0;
    case effGetProgramNameIndexed:
        // An index outside the slots answers 0 and writes nothing; otherwise the answer is 1 only
        // when a buffer was given.
        if (index < 0 || index >= static_cast<int>(mPresets.size())) return 0;
        copyTextCut(static_cast<char*>(ptr), mPresets[static_cast<std::size_t>(index)].name.c_str(),
                    vst2::kProgNameLen);
        return ptr ? 1 : 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
        const IParam* param = GetParam(index);
        // For an unknown index the host still gets an empty string, so its buffer holds a
        // terminated text.
        if (!param) {
            copyTextCut(static_cast<char*>(ptr), "", vst2::kParamStrLen);
            return 0;
        }
        // The display text is the current value's; the name and label come straight from the
        // parameter.
        if (opcode == effGetParamDisplay)
            copyTextCut(static_cast<char*>(ptr), param->GetDisplayText(param->Value()).c_str(),
                        vst2::kParamStrLen);
        else
            copyTextCut(static_cast<char*>(ptr),
                        opcode == effGetParamName ? param->GetName() : param->GetLabel(), vst2::kParamStrLen);
        return 0;
    }
    case effString2Parameter: {
        IParam* param = GetParam(index);
        if (!param) return 0;
        // Any existing parameter answers yes.
        if (!ptr) return 1; // a query: the parameter takes text
        const char* text = static_cast<const char*>(ptr);
        double plain = 0.0;
        // The parameter's own parser is tried first, then a match against its display texts as
        // they were cut for the host. The plain value is normalized, and the answer is 1 only if
        // the core took it.
        if (!param->TryStringToValue(text, plain) && !valueOfShownText(*param, text, plain)) return 0;
        return SetParamFromHost(index, param->ToNormalized(plain)) ? 1 : 0;
    }
    case vst2::kEffGetParameterProperties:
        return parameterProperties(index, static_cast<vst2::ParameterProperties*>(ptr)) ? 1 : 0;
    case effCanBeAutomated: return GetParam(index) ? 1 : 0;
    // a refused rate or size leaves the instance as it was
    case effSetSampleRate:
        // NaN, infinity, zero and negative rates are refused; an accepted rate resets processing
        // so it restarts at that rate.
        if (!(std::isfinite(opt) && opt > 0.0f)) {
            PLOGW << "ignored sample rate " << opt;
            return 0;
        }
        SetSampleRate(opt);
        ResetProcessing();
        return 0;
    case effSetBlockSize:
        // Sizes above kMaxBlockFrames are clamped before PrepareProcessing, and the clamp also
        // keeps the int cast in range: a request of 1 000 000 frames prepares kMaxBlockFrames.
        if (value <= 0 || !PrepareProcessing(static_cast<int>(std::min<VstIntPtr>(value, kMaxBlockFrames)))) {
            PLOGW << "ignored block size " << value;
            return 0;
        }
        ResetProcessing();
        return 0;
    case effMainsChanged:
        // Both activation and deactivation reach the core; only deactivation (value 0) resets
        // processing.
        OnActivationChange(value != 0);
        if (value == 0) ResetProcessing();
        return 0;
    // Index 0 asks for the whole bank; any other index asks for the current program.
    case effGetChunk: return getChunk(index == 0, static_cast<void**>(ptr));
    case effSetChunk: return setChunk(index == 0, ptr, value);
    case effProcessEvents: return processEvents(static_cast<const VstEvents*>(ptr));
    case effGetPlugCategory: return kPlugCategEffect;
    case effSetSpeakerArrangement:
        // value carries the input arrangement, ptr the output one.
        return setSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                     static_cast<const VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement: {
        auto** in = reinterpret_cast<VstSpeakerArrangement**>(value);
        auto** out = static_cast<VstSpeakerArrangement**>(ptr);
        if (!in || !out) return 0;
        *in = arrangementIn(mArrangements[kInput], mNumInputs);
        *out = arrangementIn(mArrangements[kOutput], mNumOutputs);
        return 1;
    }
    case effGetEffectName:
        copyTextCut(static_cast<char*>(ptr), GetPluginName(), vst2::kEffectNameLen);
        return ptr ? 1 : 0;
    case effGetVendorString:
        copyTextCut(static_cast<char*>(ptr), GetMfrName(), vst2::kVendorStrLen);
        return ptr ? 1 : 0;
    case effGetProductString:
        copyTextCut(static_cast<char*>(ptr), GetProductName(), vst2::kProductStrLen);
        return ptr ? 1 : 0;
    case effGetVendorVersion: return Vst2Version(GetPluginVersion());
    case effCanDo: {
        const char* what = static_cast<const char*>(ptr);
        // Only a plug-in that takes MIDI claims the two event capabilities; any other query
        // answers 0.
        if (!what || !DoesMIDIIn()) return 0;
        return std::strcmp(what, "receiveVstEvents") == 0 || std::strcmp(what, "receiveVstMidiEvent") == 0
                   ? 1
                   : 0;
    }
    case vst2::kEffGetTailSize: return 1; // no tail
    case effGetVstVersion: return kVstVersion;
    case effSetProcessPrecision:
        // Both precisions are accepted because both replacing entries are set.
        return value == kVstProcessPrecision32 || value == kVstProcessPrecision64 ? 1 : 0;
    case effEditGetRect: return editorRect(static_cast<ERect**>(ptr));
    case effEditOpen: return openEditor(ptr);
    case effEditClose: return closeEditor();
    case effEditIdle: return 0; // the idle tick above served the editor
    case vst2::kEffBeginSetProgram:
    case vst2::kEffEndSetProgram: return 1; // a program change needs no bracket here
    default: return 0;
    }
}

// Hosts step a parameter evenly over 0..1: a parameter of two values is a switch, one of more values
// steps by one value. A parameter whose values lie unevenly on 0..1 (a curved one) gets no steps, nor
// does a continuous one: the host then keeps its own (0 answered).
bool IPlugVST2::parameterProperties(int index, vst2::ParameterProperties* props) const {
    const IParam* param = GetParam(index);
    if (!param || !props) return false;
    // A parameter with 4 steps has 5 values and gets steps of 1/4 = 0.25 over 0..1.
    const int steps = param->GetStepCount();
    if (steps < 1 || param->GetShape().kind != IParam::kShapeLinear) return false;
    *props = vst2::ParameterProperties{};
    copyTextCut(props->label, param->GetName(), static_cast<int>(sizeof(props->label)));
    if (steps == 1) {
        props->flags = vst2::kParameterIsSwitch;
    } else {
        props->flags = vst2::kParameterUsesFloatStep;
        props->stepFloat = props->smallStepFloat = props->largeStepFloat = 1.0f / static_cast<float>(steps);
    }
    return true;
}

// --- editor ------------------------------------------------------------------------------------

VstIntPtr IPlugVST2::editorRect(ERect** rect) {
    if (!rect) return 0;
    // a host may ask from inside the size-window callback: the window then has its new size
    const InUse use(*this, InUse::Mode::Wait);
    // The size is clamped to ERect's short fields, so an editor 40000 pixels wide reports 32767.
    const igraphics::EmbeddedEditor::Size size = GetEditor().GetSize();
    constexpr int kMax = std::numeric_limits<short>::max();
    mEditorRect.top = 0;
    mEditorRect.left = 0;
    mEditorRect.bottom = static_cast<short>(std::min(size.height, kMax));
    mEditorRect.right = static_cast<short>(std::min(size.width, kMax));
    *rect = &mEditorRect;
    return 1;
}

VstIntPtr IPlugVST2::openEditor(void* parent) {
    const InUse use(*this, InUse::Mode::Wait);
    // An open that comes while this thread already holds the instance, from within the editor's
    // own work, is refused.
    if (use.Reentered()) {
        PLOGW << "editor: opening refused while the editor handles an event";
        return 0;
    }
    return openEditorInUse(parent);
}

VstIntPtr IPlugVST2::openEditorInUse(void* parent) {
    if (mEditorOpen) {
        PLOGW << "editor: already open; the second opening opens nothing";
        return 0;
    }
    // the X11 window id arrives in the pointer
    const auto parentId = reinterpret_cast<std::uintptr_t>(parent);
    // The id must be nonzero and fit X11's 32-bit window ids.
    if (parentId == 0 || parentId > std::numeric_limits<uint32_t>::max()) {
        PLOGW << "editor: no X11 parent window; the editor stays closed";
        return 0;
    }
    if (!GetEditor().Embed(static_cast<uint32_t>(parentId), *mIdleRunLoop)) {
        // A failed embed closes whatever the editor set up and hands idle ticks back to the main
        // thread.
        releaseEditor();
        return 0;
    }
    mEditorOpen = true;
    // From here on, idle ticks, and with them the editor's run loop, run only on the thread that
    // opened the editor.
    mIdleThread.store(std::this_thread::get_id());
    return 1;
}

VstIntPtr IPlugVST2::closeEditor() {
    const InUse use(*this, InUse::Mode::Wait);
    // A lost editor counts as closed: the host gets 0 and serveEditor releases it.
    const bool open = mEditorOpen && !mEditorLost;
    if (!open)
        PLOGW << "editor: closed while not open";
    else if (use.Reentered())
        mCloseRequested = true; // the window is inside its event handling: it goes when that returns
    else
        releaseEditor();
    return open ? 1 : 0;
}

void IPlugVST2::serveEditor() {
    // Deferred releases happen here, on the idle tick, outside the editor's own callbacks.
    if (!mEditorOpen) return;
    if (mEditorLost || mCloseRequested) releaseEditor();
}

void IPlugVST2::releaseEditor() {
    // The editor object is kept for the next open; only its window closes. Calling this with no
    // editor or a closed one just resets the flags.
    if (mEditor) mEditor->Close();
    mEditorOpen = false;
    mEditorLost = false;
    mCloseRequested = false;
    mIdleThread.store(mMainThread);
}

// --- programs and state -------------------------------------------------------------------------

void IPlugVST2::setProgram(int index) {
    // An index outside the slots, or the current program, changes nothing.
    if (index < 0 || index >= static_cast<int>(mPresets.size()) || index == mCurrentPreset) return;
    // the program left keeps its edits; the new one is restored when it holds a state
    PresetSlot& current = mPresets[static_cast<std::size_t>(mCurrentPreset)];
    ByteChunk state;
    if (SerializeState(state)) {
        current.chunk = std::move(state);
        current.initialized = true;
    }
    mCurrentPreset = index;
    const PresetSlot& next = mPresets[static_cast<std::size_t>(index)];
    if (next.initialized && UnserializeState(next.chunk, 0) < 0)
        PLOGW << "program " << index << " did not restore";
}

// The returned buffer is mChunkOut; the instance owns it, and the next getChunk clears it.
VstIntPtr IPlugVST2::getChunk(bool isBank, void** data) {
    if (!data) return 0;
    *data = nullptr;
    ByteChunk state;
    if (!SerializeState(state)) return 0;
    mChunkOut.Clear();
    // A bank first stores the live state in the current slot, so the bank carries unsaved edits,
    // then writes every slot; a program chunk holds only the live state.
    if (isBank) {
        if (mCurrentPreset < static_cast<int>(mPresets.size())) {
            PresetSlot& current = mPresets[static_cast<std::size_t>(mCurrentPreset)];
            current.chunk = std::move(state);
            current.initialized = true;
        }
        vst2chunks::writeBankChunk(mPresets, mChunkOut);
    } else {
        vst2chunks::writeProgramChunk(state, mChunkOut);
    }
    *data = mChunkOut.GetData();
    return mChunkOut.Size();
}

VstIntPtr IPlugVST2::setChunk(bool isBank, const void* data, VstIntPtr size) {
    // Null, empty and larger-than-16-MiB chunks are refused before copying, which also keeps the
    // int cast below in range.
    if (!data || size <= 0 || size > kMaxChunkBytes) {
        PLOGW << "refused a chunk of " << size << " bytes";
        return 0;
    }
    ByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    // readChunk parses a bank or a program and restores each state through UnserializeState from a
    // start position; a negative result means the chunk failed.
    const int pos =
        vst2chunks::readChunk(chunk, isBank, mPresets, mCurrentPreset,
                              [this](const ByteChunk& c, int p) { return UnserializeState(c, p); });
    // a chunk that does not fit still sets what it holds before the fault
    SendAllParameterValuesFromAPI();
    return pos < 0 ? 0 : 1;
}

bool IPlugVST2::setSpeakerArrangement(const VstSpeakerArrangement* in, const VstSpeakerArrangement* out) {
    // Only mono-to-mono or stereo-to-stereo pairs within the plug-in's maximum counts are taken;
    // mono in with stereo out, or stereo on a mono plug-in, answers 0 and keeps the current
    // counts.
    if (!isMonoOrStereo(in) || !isMonoOrStereo(out) || in->numChannels != out->numChannels ||
        in->numChannels > MaxNChannels(kInput) || out->numChannels > MaxNChannels(kOutput))
        return false;
    // the next block marks the connected channels
    mNumInputs = in->numChannels;
    mNumOutputs = out->numChannels;
    return true;
}

VstIntPtr IPlugVST2::processEvents(const VstEvents* events) {
    // Null or empty lists answer 0; otherwise 1, even when no entry was MIDI.
    if (!events || events->numEvents <= 0) return 0;
    for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        // Null entries and non-MIDI events are skipped.
        if (!event || event->type != kVstMidiType) continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // Each event keeps its frame offset in the block; the queue is drained at the start of the
        // next process call.
        mMidiIn.Push(IMidiMsg(midi->deltaFrames, midi->midiData[0], midi->midiData[1], midi->midiData[2]));
    }
    return 1;
}

// --- processing ---------------------------------------------------------------------------------

void IPlugVST2::process(void* const* inputs, void* const* outputs, int frames, bool is64) {
    // First the host's transport and the MIDI events that came before the call, then the block.
    AudioThreadScope scope(*this);
    // The flags ask for the PPQ position, tempo and time signature, and each is copied only when
    // the host marks it valid, otherwise ITimeInfo keeps its own value. When the host gives no
    // time info, SetTimeInfo is not called.
    if (const auto* time = reinterpret_cast<const VstTimeInfo*>(callHost(
            audioMasterGetTime, 0, kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid, nullptr, 0.0f))) {
        ITimeInfo info;
        info.mSamplePos = time->samplePos;
        if (time->flags & kVstPpqPosValid) info.mPPQPos = time->ppqPos;
        if (time->flags & kVstTempoValid) info.mTempo = time->tempo;
        if (time->flags & kVstTimeSigValid) {
            info.mNumerator = time->timeSigNumerator;
            info.mDenominator = time->timeSigDenominator;
        }
        info.mTransportIsRunning = (time->flags & kVstTransportPlaying) != 0;
        info.mTransportLoopEnabled = (time->flags & kVstTransportCycleActive) != 0;
        SetTimeInfo(info);
    }
    IMidiMsg msg;
    while (mMidiIn.Pop(msg)) HandleMidiMessage(msg);
    if (frames <= 0 || !outputs) return;

    BlockAdapter::HostBlock block;
    // A null input array gives zero inputs; outputs use the arranged count.
    block.inputs = {inputs, inputs ? mNumInputs : 0};
    block.outputs = {outputs, mNumOutputs};
    block.is64 = is64;
    block.nFrames = frames;
    ProcessHostBlock(block);
}

} // namespace iplug
