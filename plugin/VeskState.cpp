// The state chunk of Vesk: version, controller map, parameter count and values, editor scale.
#include "plimo/midi_cc/mapper_serializer.h"
#include "plog/Log.h"
#include "plugin/StateChunkFormat.h"
#include "plugin/Vesk.h"

#include <cmath>
#include <cstdint>
#include <tuple>

namespace {
constexpr std::int32_t kStateVersion = StateChunkFormat::kVersion;
} // namespace

bool Vesk::SerializeState(iplug::ByteChunk& chunk) const {
    PLOGD << "Serializing state";
    chunk.Put(&kStateVersion);
    PLOGD << "version " << (kStateVersion >> 16) << "." << ((kStateVersion >> 8) & 0xFF) << "."
          << (kStateVersion & 0xFF);
    plimo::midi_cc::mapper_serializer::serialize(ccMediator.mapper, chunk);
    // the count is the number of values the loop writes, one per entry of params
    constexpr std::size_t written = std::tuple_size_v<decltype(params)>;
    static_assert(written == ParamCount, "the chunk holds the value of every parameter");
    static_assert(written <= StateChunkFormat::kMaxParamCount, "a reader accepts the count written");
    const double count = static_cast<double>(written);
    bool ok = chunk.Put(&count) > 0;
    for (std::size_t i = 0; i < written && ok; ++i) {
        const double v = params[i]->Value();
        ok = chunk.Put(&v) > 0;
    }
    // uiScale follows the open editor's draw scale (every resize is stored), and unlike the editor it
    // may be read from the thread that saves
    const double scale = uiScale.load();
    if (chunk.Put(&scale) <= 0) ok = false;
    return ok;
}

int Vesk::UnserializeState(const iplug::ByteChunk& chunk, int startPos) {
    PLOGD << "Unserializing state";
    std::int32_t version = 0;
    int pos = chunk.Get(&version, startPos);
    const auto v = static_cast<std::uint32_t>(version);
    PLOGD << "version " << (v >> 16) << "." << ((v >> 8) & 0xFF) << "." << (v & 0xFF);
    if (pos >= 0) {
        pos = plimo::midi_cc::mapper_serializer::unserialize(ccMediator.mapper, chunk, pos);
        // the controls belong to the editor thread: they show the new map at its next idle tick
        ccMediator.RequestMidiControllableUIUpdate();
    }
    pos = unserializeParams(chunk, pos);
    return unserializeUIScale(chunk, pos);
}

int Vesk::unserializeParams(const iplug::ByteChunk& chunk, int pos) {
    double count = 0.0;
    pos = chunk.Get(&count, pos);
    // the range test comes first: converting NaN or a value outside int32 is undefined
    const bool fitsInt = count > -2147483649.0 && count < 2147483648.0;
    const int n = fitsInt ? static_cast<int>(count) : -1;
    if (n < 0 || n > StateChunkFormat::kMaxParamCount) {
        PLOGE << "unserializeParams: invalid param count in chunk: " << count;
        return -1;
    }
    for (int j = 0; j < n && pos >= 0 && chunk.Size() - pos >= static_cast<int>(sizeof(double)); ++j) {
        double value = 0.0;
        pos = chunk.Get(&value, pos);
        if (j < ParamCount) {
            if (std::isfinite(value)) GetParam(j)->Set(value);
        } else {
            PLOGD << "skipping param " << j;
        }
    }
    for (int i = 0; i < ParamCount; ++i) {
        OnParamChange(i, iplug::kPresetRecall, -1);
        OnParamChangeUI(i, iplug::kPresetRecall);
    }
    return pos;
}

int Vesk::unserializeUIScale(const iplug::ByteChunk& chunk, int pos) {
    double scale = 1.0;
    const int result = chunk.Get(&scale, pos);
    if (!(scale >= 0.0 && scale <= 20.0)) {
        PLOGE << "UI scale is garbage!";
        scale = 1.0;
    }
    uiScale.store(static_cast<float>(scale));
    uiScalePending.store(true);
    uiRefreshPending.store(true);
    return result;
}
