// Base of every plug-in instance: the configuration values, the parameters and the default state chunk.
#pragma once

#include "framework/core/ByteChunk.h"
#include "framework/core/Config.h"
#include "framework/core/IEditorDelegate.h"

#include <string>
#include <vector>

namespace iplug {

class IPluginBase : public IEditorDelegate {
public:
    // Keeps the configuration values and creates config.nParams parameter objects, which the plug-in
    // initialises in its constructor body. Main thread.
    explicit IPluginBase(const Config& config);
    ~IPluginBase() override;

    const char* GetPluginName() const { return mPluginName.c_str(); }
    const char* GetProductName() const { return mProductName.c_str(); }
    const char* GetMfrName() const { return mMfrName.c_str(); }
    // The packed version 0xMMMMmmpp.
    int GetPluginVersion() const { return mVersion; }
    // "major.minor.patch", e.g. "1.1.8".
    std::string GetPluginVersionStr() const;
    int GetUniqueID() const { return mUniqueID; }
    int GetMfrID() const { return mMfrID; }
    // The module's format word, "VST3", "CLAP" or "VST2", as its wrapper set it; "" before. Any thread.
    static const char* GetAPIStr();
    // Called by a format wrapper: sets the module's format word (a string literal). Any thread.
    static void SetAPIStr(const char* formatWord);

    int NPresets() const { return mNPresets; }
    int GetLatency() const { return mLatency; }
    bool DoesMIDIIn() const { return mDoesMidiIn; }
    bool DoesMIDIOut() const { return mDoesMidiOut; }
    bool DoesMPE() const { return mDoesMPE; }
    bool DoesStateChunks() const { return mDoesChunks; }
    int GetPluginType() const { return mPlugType; }
    bool HasUI() const { return mHasUI; }
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }

    // The supported channel configurations, parsed from the configuration's channel I/O string.
    const std::vector<Config::ChannelIO>& GetChannelIO() const { return mChannelIO; }
    int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }

    // Writes the instance's state; false when it cannot. Main thread (the host's save).
    // Default: SerializeParams.
    virtual bool SerializeState(ByteChunk& chunk) const;
    // Reads a state written by SerializeState from startPos; gives the position behind it, or -1 when it
    // does not fit. Main thread (the host's restore). The wrapper does not report parameters afterwards:
    // an override that changes values reports them itself. Default: UnserializeParams.
    virtual int UnserializeState(const ByteChunk& chunk, int startPos);

    // Every parameter's plain value as a double, in index order.
    bool SerializeParams(ByteChunk& chunk) const;
    // Reads NParams() doubles and Set()s them in order; stops at the first that does not fit (the rest
    // keep their values) and answers -1; no notification.
    int UnserializeParams(const ByteChunk& chunk, int startPos);

private:
    std::string mPluginName;
    std::string mProductName;
    std::string mMfrName;
    int mVersion = 0;
    int mUniqueID = 0;
    int mMfrID = 0;
    int mNPresets = 0;
    int mLatency = 0;
    bool mDoesMidiIn = false;
    bool mDoesMidiOut = false;
    bool mDoesMPE = false;
    bool mDoesChunks = false;
    int mPlugType = 0;
    bool mHasUI = false;
    int mEditorWidth = 0;
    int mEditorHeight = 0;
    std::vector<Config::ChannelIO> mChannelIO;
};

} // namespace iplug
