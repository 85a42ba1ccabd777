/*
 * Holds one block's events in a vector: addEvent appends a copy, and getEvent copies one out by
 * index. queryInterface answers only FUnknown and IEventList.
 */
#include "host/vst3/EventList.h"

using namespace Steinberg;

namespace veskhost::vst3 {

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e) {
    // Negative indexes and indexes at or past the count give kInvalidArgument.
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events_[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e) {
    events_.push_back(e);
    return kResultOk;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj) {
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(Vst::IEventList))) {
        addRef();
        *obj = static_cast<Vst::IEventList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
