/*
 * Adapts the host's Linux IRunLoop to HostRunLoop. Each StartTimer or WatchFd wraps its callback
 * in a reference-counted Handler, registers it with the host and keeps the pointer in mTimers or
 * mWatches. The adapter owns one reference to each handler, and StopTimer, UnwatchFd and the
 * destructor unregister the handler and drop that reference. Timer ids come from a counter that
 * starts at 1, so 0 can mean failure; watches are keyed by the descriptor itself.
 */
#include "framework/vst3/Vst3RunLoop.h"

#include <algorithm>
#include <atomic>
#include <utility>

using namespace Steinberg;

namespace iplug {

// One registration: a timer (id > 0) or a descriptor watch, reference counted as the host expects.
class Vst3RunLoop::Handler : public Linux::ITimerHandler, public Linux::IEventHandler {
public:
    Handler(int id, TimerFunc timer) : mId(id), mTimer(std::move(timer)) {}
    Handler(int fd, FdFunc watch) : mId(fd), mWatch(std::move(watch)) {}

    int Id() const { return mId; }

    void PLUGIN_API onTimer() override {
        // the callback may stop its own timer
        addRef();
        // The addRef above keeps the handler alive if mTimer calls StopTimer on its own id: that
        // release is not the last one, and the delete waits for the release below.
        if (mTimer) mTimer();
        release();
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
        // The same guard covers a callback that calls UnwatchFd on its own descriptor.
        addRef();
        if (mWatch) mWatch(fd);
        release();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        // A request for FUnknown is answered with the ITimerHandler base, so both bases share one
        // count and one identity.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid))
            *obj = static_cast<Linux::ITimerHandler*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid))
            *obj = static_cast<Linux::IEventHandler*>(this);
        if (!*obj) return kNoInterface;
        // A successful query hands out a new reference that the caller must release.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --mRefCount;
        // The count starts at 1 for the creator, so the release that takes it to 0 deletes the
        // handler.
        if (left == 0) delete this;
        return left;
    }

private:
    // The destructor is private, so a handler can only end through release.
    virtual ~Handler() = default;

    std::atomic<uint32> mRefCount{1};
    int mId;
    TimerFunc mTimer;
    FdFunc mWatch;
};

std::unique_ptr<Vst3RunLoop> Vst3RunLoop::Query(FUnknown* unknown) {
    if (!unknown) return nullptr;
    void* found = nullptr;
    if (unknown->queryInterface(Linux::IRunLoop::iid, &found) != kResultOk || !found) return nullptr;
    auto* runLoop = static_cast<Linux::IRunLoop*>(found);
    auto adapter = std::make_unique<Vst3RunLoop>(runLoop);
    runLoop->release(); // the adapter holds its own reference
    return adapter;
}

Vst3RunLoop::Vst3RunLoop(Linux::IRunLoop* runLoop) : mRunLoop(runLoop) {
    if (mRunLoop) mRunLoop->addRef();
}

Vst3RunLoop::~Vst3RunLoop() {
    // mTimers and mWatches are only filled after the null check on mRunLoop in StartTimer and
    // WatchFd, so these loops never use a null run loop.
    for (Handler* timer : mTimers) {
        mRunLoop->unregisterTimer(timer);
        timer->release();
    }
    for (Handler* watch : mWatches) {
        mRunLoop->unregisterEventHandler(watch);
        watch->release();
    }
    if (mRunLoop) mRunLoop->release();
}

int Vst3RunLoop::StartTimer(int intervalMs, TimerFunc func) {
    if (!mRunLoop || intervalMs <= 0 || !func) return 0;
    // The new handler holds one reference, which mTimers keeps; if registration fails, that single
    // release deletes it.
    auto* handler = new Handler(mNextTimerId, std::move(func));
    if (mRunLoop->registerTimer(handler, static_cast<Linux::TimerInterval>(intervalMs)) != kResultOk) {
        handler->release();
        return 0;
    }
    mTimers.push_back(handler);
    // Post-increment hands out 1, 2, 3 and so on, so 0 is never a valid id.
    return mNextTimerId++;
}

void Vst3RunLoop::StopTimer(int timerId) {
    const auto it =
        std::find_if(mTimers.begin(), mTimers.end(), [&](Handler* h) { return h->Id() == timerId; });
    // An unknown id, including 0 from a failed start, does nothing.
    if (it == mTimers.end()) return;
    Handler* handler = *it;
    mTimers.erase(it);
    mRunLoop->unregisterTimer(handler);
    handler->release();
}

bool Vst3RunLoop::WatchFd(int fd, FdFunc func) {
    if (!mRunLoop || fd < 0 || !func) return false;
    // Watching a descriptor again replaces its earlier watch, so mWatches holds at most one
    // handler per fd.
    UnwatchFd(fd);
    auto* handler = new Handler(fd, std::move(func));
    if (mRunLoop->registerEventHandler(handler, fd) != kResultOk) {
        handler->release();
        return false;
    }
    mWatches.push_back(handler);
    return true;
}

void Vst3RunLoop::UnwatchFd(int fd) {
    const auto it = std::find_if(mWatches.begin(), mWatches.end(), [&](Handler* h) { return h->Id() == fd; });
    // An fd that is not being watched is ignored.
    if (it == mWatches.end()) return;
    Handler* handler = *it;
    mWatches.erase(it);
    mRunLoop->unregisterEventHandler(handler);
    handler->release();
}

} // namespace iplug
