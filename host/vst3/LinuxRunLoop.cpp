/*
 * Adapts the host's EventLoop to the VST3 Linux run loop: each handler a plug-in registers gets a
 * descriptor watch or timer whose callback calls the handler, and the pair is recorded so it can
 * be undone. Each recorded pair holds one added reference to its handler. That reference is
 * dropped on unregister, or in the destructor for whatever is still registered.
 */
#include "host/vst3/LinuxRunLoop.h"

#include <algorithm>

using namespace Steinberg;

namespace veskhost::vst3 {

// Each watch or timer is removed from the loop before its handler's reference is released.
LinuxRunLoop::~LinuxRunLoop() {
    for (auto& [handler, fd] : watches_) {
        loop_.unwatchFd(fd);
        handler->release();
    }
    for (auto& [handler, id] : timers_) {
        loop_.stopTimer(id);
        handler->release();
    }
}

tresult PLUGIN_API LinuxRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                      Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    for (const auto& w : watches_)
        if (w.second == fd) return kResultFalse;
    // The lambda keeps only the raw pointer, so the reference added next is what keeps the handler
    // alive while the watch exists; it is taken only after the watch succeeded, so a refused watch
    // leaves nothing to undo.
    if (!loop_.watchFd(fd, [handler](int f) { handler->onFDIsSet(f); })) return kResultFalse;
    handler->addRef();
    watches_.emplace_back(handler, fd);
    return kResultTrue;
}

tresult PLUGIN_API LinuxRunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    bool found = false;
    // Every entry of this handler is removed, since one handler may watch several descriptors;
    // erase returns the next iterator, so the loop advances by itself only on a mismatch.
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->first != handler) {
            ++it;
            continue;
        }
        loop_.unwatchFd(it->second);
        it = watches_.erase(it);
        handler->release();
        found = true;
    }
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API LinuxRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                               Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0) return kInvalidArgument;
    // The interval is clamped to 2^30 ms before the cast to int, so 0xFFFFFFFF becomes 1073741824
    // instead of a negative value; a returned id of 0 counts as a refusal.
    const int id = loop_.startTimer(static_cast<int>(std::min<Linux::TimerInterval>(milliseconds, 1u << 30)),
                                    [handler] { handler->onTimer(); });
    if (id == 0) return kResultFalse;
    handler->addRef();
    timers_.emplace_back(handler, id);
    return kResultTrue;
}

tresult PLUGIN_API LinuxRunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    bool found = false;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first != handler) {
            ++it;
            continue;
        }
        loop_.stopTimer(it->second);
        it = timers_.erase(it);
        handler->release();
        found = true;
    }
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API LinuxRunLoop::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (sameIid(iid, INLINE_UID_OF(FUnknown)) || sameIid(iid, INLINE_UID_OF(Linux::IRunLoop))) {
        addRef();
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace veskhost::vst3
