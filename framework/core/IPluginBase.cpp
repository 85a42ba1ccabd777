/*
 * Copies the configuration values into members and logs an error when the channel I/O string
 * parses to no configuration. The format word is one atomic pointer shared by every instance in
 * the module. The default state is each parameter's plain value as a double in index order, read
 * back in the same order.
 */
#include "framework/core/IPluginBase.h"

#include "plog/Log.h"

#include <atomic>

namespace iplug {

namespace {

// A null C string becomes empty, because constructing std::string from null is undefined.
std::string str(const char* s) { return s ? s : ""; }

// One module, one format: the wrapper of the module sets it.
std::atomic<const char*> formatWord{""};

} // namespace

IPluginBase::IPluginBase(const Config& config)
    : IEditorDelegate(config.nParams),
      mPluginName(str(config.pluginName)),
      mProductName(str(config.productName)),
      mMfrName(str(config.mfrName)),
      mVersion(config.vendorVersion),
      mUniqueID(config.uniqueID),
      mMfrID(config.mfrID),
      mNPresets(config.nPresets),
      mLatency(config.latency),
      mDoesMidiIn(config.plugDoesMidiIn),
      mDoesMidiOut(config.plugDoesMidiOut),
      mDoesMPE(config.plugDoesMPE),
      mDoesChunks(config.plugDoesChunks),
      mPlugType(config.plugType),
      mHasUI(config.plugHasUI),
      mEditorWidth(config.plugWidth),
      mEditorHeight(config.plugHeight),
      mChannelIO(Config::ParseChannelIO(config.channelIOStr)) {
    if (mChannelIO.empty()) {
        PLOGE << "bad channel I/O string: \"" << str(config.channelIOStr) << "\"";
    }
}

IPluginBase::~IPluginBase() = default;

std::string IPluginBase::GetPluginVersionStr() const {
    // Unsigned, so the shift of a packed value with its top bit set does not sign-extend; e.g.
    // 0x00010108 gives "1.1.8".
    const unsigned v = static_cast<unsigned>(mVersion);
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFFu) + "." + std::to_string(v & 0xFFu);
}

const char* IPluginBase::GetAPIStr() { return formatWord.load(std::memory_order_acquire); }

void IPluginBase::SetAPIStr(const char* word) {
    // Null is stored as "", so GetAPIStr never returns null.
    formatWord.store(word ? word : "", std::memory_order_release);
}

bool IPluginBase::SerializeState(ByteChunk& chunk) const { return SerializeParams(chunk); }

int IPluginBase::UnserializeState(const ByteChunk& chunk, int startPos) {
    return UnserializeParams(chunk, startPos);
}

bool IPluginBase::SerializeParams(ByteChunk& chunk) const {
    for (int i = 0; i < NParams(); ++i) {
        const double v = GetParam(i)->Value();
        chunk.Put(&v);
    }
    return true;
}

int IPluginBase::UnserializeParams(const ByteChunk& chunk, int startPos) {
    int pos = startPos;
    // Stops at the first failed read; the position is then negative and the later parameters keep
    // their values.
    for (int i = 0; i < NParams() && pos >= 0; ++i) {
        double v = 0.0;
        pos = chunk.Get(&v, pos);
        // Only a value that was read whole is applied; e.g. 3 parameters with 16 bytes available
        // set the first two, then the third read fails.
        if (pos >= 0) GetParam(i)->Set(v);
    }
    return pos;
}

} // namespace iplug
