// MIDI controller bindings and learn state, read lock-free by the audio thread.
#pragma once

#include "plimo/midi_cc/IControllable.h"
#include "plimo/midi_cc/MappedValue.h"
#include "plimo/midi_cc/Mapping.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace plimo::midi_cc {

// Threads
// - Control threads (the editor's menu commands, state save and restore, the idle tick) call every
//   operation not marked "audio thread". They are serialised by one mutex that the audio thread never
//   takes. They own the authoritative map, change it in place and publish an immutable snapshot of
//   it (a 128-slot table of controller -> bindings) through one atomic pointer.
// - The audio thread (one reader at a time) calls only forEachValueForCC / valuesForCC. It protects
//   the snapshot it reads with a single hazard pointer, so a control thread frees a replaced snapshot
//   only once the audio thread no longer holds it; that path neither allocates nor locks (the
//   vector-returning valuesForCC allocates its result and is for tests and control threads).
// - Learn: listeningParam, the learn phase, the completed binding and a serial share one atomic
//   64-bit word. Arming stores "armed"; the audio thread completes a learn with one compare-exchange
//   (armed -> completed, binding the listening parameter of that instant) and from then on treats the
//   binding as present until a snapshot that holds it is published. The next control-thread operation
//   (or applyCompletedLearn from the idle tick) folds it into the map, logs it, tells the learn
//   target and publishes. Targets are therefore only ever called on a control thread under the
//   mutex, never on the audio thread, and never after forgetLearnTarget for them has returned.
// - Every control-thread operation folds a completed learn first, so the result equals applying
//   the operations in one order. Callbacks into IControllable run under the mutex and must not call
//   back into the mapper.
// Validation: parameter indexes outside 0..paramCount-1 and controller numbers outside 0..127 are
// refused with a warning; values are kept within 0..1 (not-a-number is refused); results are clamped
// to 0..1.
class Mapper {
public:
    using CCMap = std::map<std::int32_t, std::vector<Mapping>>;

    static constexpr int kDefaultParamCount = 15;
    static constexpr int kMaxParamCount = 4096;
    static constexpr int kMaxCC = 127;

    explicit Mapper(int paramCount = kDefaultParamCount);
    ~Mapper();
    Mapper(const Mapper&) = delete;
    Mapper& operator=(const Mapper&) = delete;

    // --- control threads ---
    // The parameter whose menu was used last; an invalid index is refused and leaves it unchanged.
    void setListeningParam(int param);
    void clearMappingForParam(int param);
    void addMapping(int cc, int param);
    // A copy of the first mapping of param (ascending keys, list order), or none with a warning.
    std::optional<Mapping> findMappingForPId(int param);
    void setLearningForParam(int param, IControllable* target);
    void invertRangeForListeningParam();
    void setMinForListeningParam(double value);
    void setMaxForListeningParam(double value);
    // Replaces the whole map (state restore); mappings with a bad parameter or range are dropped.
    // The listening parameter, the learn phase and the target stay as they are.
    void replaceMap(CCMap map);
    // A copy of the current map, including a learn the audio thread completed but nobody folded yet.
    CCMap ccMap() const;
    // Folds a learn completed on the audio thread (log record, target told, snapshot published) and
    // frees snapshots the audio thread has left. Call from the idle tick. True when a learn was folded.
    bool applyCompletedLearn();
    // A control that is going away: it is no longer told anything.
    void forgetLearnTarget(const IControllable* control);
    IControllable* learnTarget() const;

    // --- any thread ---
    int listeningParam() const;
    bool isLearning() const;
    int paramCount() const { return paramCount_; }

    // --- audio thread ---
    // Calls f(const MappedValue&) for every binding of cc in list order, after completing a pending
    // learn with this message. x is the controller value / 127; cc outside 0..127 is ignored (no
    // learn completes). No allocation, no lock; f must not call into the mapper.
    template <typename F> void forEachValueForCC(int cc, double x, F&& f) {
        using Fn = std::remove_reference_t<F>;
        visitValuesForCC(
            cc, x, [](void* ctx, const MappedValue& v) { (*static_cast<Fn*>(ctx))(v); },
            const_cast<void*>(static_cast<const void*>(&f)));
    }
    // The same as a new list (allocates).
    std::vector<MappedValue> valuesForCC(int cc, double x);

private:
    struct Snapshot;
    struct Locked {}; // marks the overloads that run with mutex_ held
    using ValueSink = void (*)(void*, const MappedValue&);

    void visitValuesForCC(int cc, double x, ValueSink sink, void* context);
    Snapshot* acquireSnapshot();

    bool validParam(int param) const { return param >= 0 && param < paramCount_; }
    bool clearMappingForParam(Locked, int param);
    void addMapping(Locked, int cc, int param);
    Mapping* findMappingForPId(Locked, int param);
    bool foldCompletedLearn(Locked);
    void publish(Locked, const CCMap& map);
    void reclaim(Locked);

    const int paramCount_;

    // control side, guarded by mutex_
    mutable std::mutex mutex_;
    CCMap ccMap_;
    IControllable* learnTarget_ = nullptr;
    std::uint32_t nextSerial_ = 1;
    std::uint32_t foldedSerial_ = 0;
    std::vector<Snapshot*> retired_;

    // shared with the audio thread
    std::atomic<std::uint64_t> learn_;
    std::atomic<Snapshot*> current_;
    std::atomic<Snapshot*> hazard_{nullptr};
};

} // namespace plimo::midi_cc
