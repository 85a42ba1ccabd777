/*
 * Keeps one parameter's points sorted by sample offset, with at most one point per offset.
 * addPoint searches from the back, so appending in offset order shifts nothing.
 */
#include "host/vst3/ParamValueQueue.h"

using namespace Steinberg;

namespace veskhost::vst3 {

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = points_[static_cast<size_t>(index)].offset;
    value = points_[static_cast<size_t>(index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) {
    if (sampleOffset < 0) return kInvalidArgument;
    size_t at = points_.size();
    while (at > 0 && points_[at - 1].offset > sampleOffset) --at;
    if (at > 0 && points_[at - 1].offset == sampleOffset) {
        points_[at - 1].value = value;
        index = static_cast<int32>(at - 1);
        return kResultOk;
    }
    points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(at), Point{sampleOffset, value});
    index = static_cast<int32>(at);
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(Vst::IParamValueQueue))) {
        addRef();
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
