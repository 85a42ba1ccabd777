// MIDI controller bindings and learn state, read lock-free by the audio thread.
#pragma once

#include "plimo/midi_cc/IControllable.h"
#include "plimo/midi_cc/MappedValue.h"
#include "plimo/midi_cc/Mapping.h"

#include <array>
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
//   operation not marked "audio thread", serialised by one mutex that the audio thread never takes.
//   They own the map and, after each change, write it as a flat controller -> bindings table into
//   one of three tables and hand it over with one atomic exchange (a triple buffer: the audio
//   thread only ever reads a table no control thread writes, and no table is ever freed).
// - The audio thread (one at a time) calls only forEachValueForCC / valuesForCC. It takes the newest
//   table with one exchange when a fresh one is waiting; that path neither allocates nor locks (the
//   vector-returning valuesForCC allocates its result and is for tests and control threads).
// - Learn: the listening parameter, the learn phase and the controller of a completed learn share one
//   atomic word. The audio thread completes an armed learn with one atomic OR (armed -> completed,
//   binding the listening parameter of that instant) and drives the binding itself until the table
//   holds it. The next control-thread operation (or applyCompletedLearn from the idle tick) folds it
//   into the map, logs it, tells the learn target and hands over the table before the word goes back
//   to idle. Targets are therefore only ever called on a control thread under the mutex, never on
//   the audio thread, and never after forgetLearnTarget for them has returned.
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
    // Folds a learn completed on the audio thread (log record, target told, table handed over). Call
    // from the idle tick. True when a learn was folded.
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
    // What the audio thread reads: the bindings of controllers 0..127 as one flat array.
    struct Table {
        struct Entry {
            std::int32_t param;
            double min;
            double max;
        };
        std::array<std::uint32_t, kMaxCC + 2> start{}; // bindings of cc: entries[start[cc], start[cc + 1])
        std::vector<Entry> entries;
    };
    struct Locked {}; // marks the overloads that run with mutex_ held
    using ValueSink = void (*)(void*, const MappedValue&);

    void visitValuesForCC(int cc, double x, ValueSink sink, void* context);

    bool validParam(int param) const { return param >= 0 && param < paramCount_; }
    bool clearMappingForParam(Locked, int param);
    void addMapping(Locked, int cc, int param);
    Mapping* findMappingForPId(Locked, int param);
    // Calls change(mapping, listening) for the listening parameter's first mapping, if it has one, and
    // hands the table over. The caller's lambda writes the debug record, so it names the caller.
    template <typename Change> void changeListeningMapping(Change change);
    // A range end within 0..1; none, with a warning, for not-a-number.
    static std::optional<double> boundValue(double value);
    bool foldCompletedLearn(Locked);
    // Replaces the learn word by make(word) once no completed learn is left to fold.
    template <typename Make> void changeLearnWord(Locked, Make make);
    void publish(Locked, const CCMap& map);

    const int paramCount_;

    // control side, guarded by mutex_
    mutable std::mutex mutex_;
    CCMap ccMap_;
    IControllable* learnTarget_ = nullptr;
    int writing_ = 0; // the table the control side fills next

    // audio side
    int reading_ = 1; // the table the audio thread reads

    // shared with the audio thread
    std::array<Table, 3> tables_;
    std::atomic<unsigned> handed_{2}; // the third table, plus kFresh when a control thread filled it
    std::atomic<std::uint32_t> learn_;
};

} // namespace plimo::midi_cc
