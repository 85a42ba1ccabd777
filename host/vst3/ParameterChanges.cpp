/*
 * Hands the plug-in one value queue per changed parameter for a block. clear only resets used_, so
 * queues allocated in earlier blocks are reset and reused rather than created again.
 */
#include "host/vst3/ParameterChanges.h"

using namespace Steinberg;

namespace veskhost::vst3 {

void ParameterChanges::add(Vst::ParamID id, int32 offset, double value) {
    int32 index = 0;
    if (Vst::IParamValueQueue* queue = addParameterData(id, index)) queue->addPoint(offset, value, index);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= used_) return nullptr;
    return &queues_[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index) {
    // Linear search over the queues in use, so a parameter added twice in one block gets the same
    // queue and index.
    for (int32 i = 0; i < used_; ++i) {
        if (queues_[static_cast<size_t>(i)].getParameterId() == id) {
            index = i;
            return &queues_[static_cast<size_t>(i)];
        }
    }
    // A new queue is created only when every allocated one is in use; otherwise one left from an
    // earlier block is given the new id and emptied.
    if (static_cast<size_t>(used_) == queues_.size()) queues_.emplace_back();
    ParamValueQueue& queue = queues_[static_cast<size_t>(used_)];
    queue.reset(id);
    index = used_++;
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(Vst::IParameterChanges))) {
        addRef();
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
