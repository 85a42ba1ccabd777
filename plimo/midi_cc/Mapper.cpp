#include "plimo/midi_cc/Mapper.h"

#include "plog/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace plimo::midi_cc {

namespace {

enum class Phase : std::uint64_t { Idle = 0, Armed = 1, Completed = 2 };

// The learn word: listening parameter, phase, the parameter and controller of a completed learn,
// and the serial of the arming, packed so one compare-exchange moves them together.
struct LearnWord {
    int listening = -1;
    Phase phase = Phase::Idle;
    int bound = -1;
    int cc = 0;
    std::uint32_t serial = 0;
};

constexpr std::uint32_t kSerialMask = (1u << 22) - 1;

std::uint64_t encode(const LearnWord& w) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(w.listening + 1)) |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(w.bound + 1)) << 16 |
           static_cast<std::uint64_t>(w.phase) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(w.cc)) << 34 |
           static_cast<std::uint64_t>(w.serial & kSerialMask) << 42;
}

LearnWord decode(std::uint64_t raw) {
    LearnWord w;
    w.listening = static_cast<int>(raw & 0xFFFF) - 1;
    w.bound = static_cast<int>((raw >> 16) & 0xFFFF) - 1;
    w.phase = static_cast<Phase>((raw >> 32) & 0x3);
    w.cc = static_cast<int>((raw >> 34) & 0xFF);
    w.serial = static_cast<std::uint32_t>(raw >> 42) & kSerialMask;
    return w;
}

bool validRange(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }

} // namespace

// What the audio thread reads: the bindings of controllers 0..127 as one flat array.
struct Mapper::Snapshot {
    struct Entry {
        std::int32_t param;
        double min;
        double max;
    };
    std::array<std::uint32_t, kMaxCC + 2> start{}; // bindings of cc are entries[start[cc], start[cc + 1])
    std::vector<Entry> entries;
    std::uint32_t foldedSerial = 0; // the last completed learn this snapshot already holds
};

Mapper::Mapper(int paramCount)
    : paramCount_(std::clamp(paramCount, 0, kMaxParamCount)),
      learn_(encode(LearnWord{})),
      current_(new Snapshot) {}

Mapper::~Mapper() {
    delete current_.load();
    for (Snapshot* s : retired_) delete s;
}

void Mapper::setListeningParam(int param) {
    if (!validParam(param)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused param " << param;
        return;
    }
    std::lock_guard lock(mutex_);
    std::uint64_t raw = learn_.load(std::memory_order_acquire);
    for (;;) {
        LearnWord w = decode(raw);
        w.listening = param;
        // the audio thread may complete an armed learn meanwhile; then the new value follows it
        if (learn_.compare_exchange_weak(raw, encode(w), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            return;
    }
}

int Mapper::listeningParam() const { return decode(learn_.load(std::memory_order_acquire)).listening; }

bool Mapper::isLearning() const {
    return decode(learn_.load(std::memory_order_acquire)).phase == Phase::Armed;
}

void Mapper::clearMappingForParam(int param) {
    if (!validParam(param)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused param " << param;
        return;
    }
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    if (clearMappingForParam(Locked{}, param)) publish(Locked{}, ccMap_);
}

bool Mapper::clearMappingForParam(Locked, int param) {
    PLOGD << "Midi CC Mapper: "
          << "clear mapping for param " << param;
    for (auto it = ccMap_.begin(); it != ccMap_.end(); ++it) {
        auto& list = it->second;
        const auto m =
            std::find_if(list.begin(), list.end(), [&](const Mapping& x) { return x.param == param; });
        if (m == list.end()) continue;
        list.erase(m);
        if (list.empty()) ccMap_.erase(it);
        return true;
    }
    return false;
}

void Mapper::addMapping(int cc, int param) {
    if (!validParam(param) || cc < 0 || cc > kMaxCC) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused mapping CC " << cc << " -> param " << param;
        return;
    }
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    addMapping(Locked{}, cc, param);
    publish(Locked{}, ccMap_);
}

void Mapper::addMapping(Locked, int cc, int param) {
    PLOGD << "Midi CC Mapper: "
          << "add mapping CC " << cc << " -> param " << param;
    if (learnTarget_) {
        learnTarget_->setMappedCC(cc);
        learnTarget_ = nullptr;
    }
    auto& list = ccMap_[cc];
    if (std::any_of(list.begin(), list.end(), [&](const Mapping& m) { return m.param == param; })) return;
    list.push_back(Mapping{param, cc, 0.0, 1.0});
}

std::optional<Mapping> Mapper::findMappingForPId(int param) {
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    if (const Mapping* m = findMappingForPId(Locked{}, param)) return *m;
    return std::nullopt;
}

Mapping* Mapper::findMappingForPId(Locked, int param) {
    for (auto& [cc, list] : ccMap_)
        for (Mapping& m : list)
            if (m.param == param) return &m;
    PLOGW << "Midi CC Mapper Warning: "
          << "no param " << param;
    return nullptr;
}

void Mapper::setLearningForParam(int param, IControllable* target) {
    if (!validParam(param)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused param " << param;
        return;
    }
    std::lock_guard lock(mutex_);
    for (;;) {
        foldCompletedLearn(Locked{});
        std::uint64_t raw = learn_.load(std::memory_order_acquire);
        if (decode(raw).phase == Phase::Completed) continue;

        // Publish the map without the parameter's binding, then arm. If the audio thread completes
        // the previous learn in between, fold that first and start over.
        CCMap next = ccMap_;
        for (auto it = next.begin(); it != next.end(); ++it) {
            auto& list = it->second;
            const auto m =
                std::find_if(list.begin(), list.end(), [&](const Mapping& x) { return x.param == param; });
            if (m == list.end()) continue;
            list.erase(m);
            if (list.empty()) next.erase(it);
            break;
        }
        publish(Locked{}, next);
        LearnWord armed;
        armed.listening = param;
        armed.phase = Phase::Armed;
        armed.serial = nextSerial_;
        nextSerial_ = (nextSerial_ + 1) & kSerialMask;
        if (nextSerial_ == 0) nextSerial_ = 1;
        if (learn_.compare_exchange_strong(raw, encode(armed), std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            break;
    }
    // Armed: now the records and the authoritative map, in their documented order.
    learnTarget_ = target;
    clearMappingForParam(Locked{}, param);
    PLOGD << "Midi CC Mapper: "
          << "learning param " << param;
}

void Mapper::invertRangeForListeningParam() {
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    const int listening = listeningParam();
    Mapping* m = findMappingForPId(Locked{}, listening);
    if (!m) return;
    PLOGD << "Midi CC Mapper: "
          << " param " << listening << " invert range";
    std::swap(m->min, m->max);
    publish(Locked{}, ccMap_);
}

void Mapper::setMinForListeningParam(double value) {
    if (std::isnan(value)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused value " << value;
        return;
    }
    value = std::clamp(value, 0.0, 1.0);
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    const int listening = listeningParam();
    Mapping* m = findMappingForPId(Locked{}, listening);
    if (!m) return;
    PLOGD << "Midi CC Mapper: "
          << " param " << listening << " set min " << value;
    m->min = value;
    publish(Locked{}, ccMap_);
}

void Mapper::setMaxForListeningParam(double value) {
    if (std::isnan(value)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused value " << value;
        return;
    }
    value = std::clamp(value, 0.0, 1.0);
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    const int listening = listeningParam();
    Mapping* m = findMappingForPId(Locked{}, listening);
    if (!m) return;
    PLOGD << "Midi CC Mapper: "
          << " param " << listening << " set max " << value;
    m->max = value;
    publish(Locked{}, ccMap_);
}

void Mapper::replaceMap(CCMap map) {
    for (auto& [cc, list] : map)
        std::erase_if(list, [&](const Mapping& m) {
            return !validParam(m.param) || !validRange(m.min) || !validRange(m.max);
        });
    std::lock_guard lock(mutex_);
    // a learn completed before the restore belongs to the map being replaced (its target is still told)
    foldCompletedLearn(Locked{});
    ccMap_ = std::move(map);
    publish(Locked{}, ccMap_);
}

Mapper::CCMap Mapper::ccMap() const {
    std::lock_guard lock(mutex_);
    CCMap copy = ccMap_;
    const LearnWord w = decode(learn_.load(std::memory_order_acquire));
    if (w.phase == Phase::Completed && validParam(w.bound)) {
        auto& list = copy[w.cc];
        if (std::none_of(list.begin(), list.end(), [&](const Mapping& m) { return m.param == w.bound; }))
            list.push_back(Mapping{w.bound, w.cc, 0.0, 1.0});
    }
    return copy;
}

bool Mapper::applyCompletedLearn() {
    std::lock_guard lock(mutex_);
    const bool folded = foldCompletedLearn(Locked{});
    reclaim(Locked{});
    return folded;
}

void Mapper::forgetLearnTarget(const IControllable* control) {
    std::lock_guard lock(mutex_);
    if (learnTarget_ == control) learnTarget_ = nullptr;
}

IControllable* Mapper::learnTarget() const {
    std::lock_guard lock(mutex_);
    return learnTarget_;
}

bool Mapper::foldCompletedLearn(Locked) {
    const std::uint64_t raw = learn_.load(std::memory_order_acquire);
    LearnWord w = decode(raw);
    if (w.phase != Phase::Completed) return false;
    if (validParam(w.bound)) {
        addMapping(Locked{}, w.cc, w.bound);
    }
    learnTarget_ = nullptr;
    foldedSerial_ = w.serial;
    publish(Locked{}, ccMap_);
    // Only control threads change a completed word, so a plain store is enough; the snapshot that
    // holds the binding is published before the word stops saying "completed".
    w.phase = Phase::Idle;
    w.bound = -1;
    w.cc = 0;
    learn_.store(encode(w), std::memory_order_release);
    return true;
}

void Mapper::publish(Locked, const CCMap& map) {
    auto* next = new Snapshot;
    next->foldedSerial = foldedSerial_;
    for (int cc = 0; cc <= kMaxCC; ++cc) {
        next->start[static_cast<std::size_t>(cc)] = static_cast<std::uint32_t>(next->entries.size());
        const auto it = map.find(cc);
        if (it == map.end()) continue;
        for (const Mapping& m : it->second) next->entries.push_back({m.param, m.min, m.max});
    }
    next->start[kMaxCC + 1] = static_cast<std::uint32_t>(next->entries.size());
    retired_.push_back(current_.exchange(next, std::memory_order_seq_cst));
    reclaim(Locked{});
}

void Mapper::reclaim(Locked) {
    // Once a snapshot is no longer current, the audio thread can only pick it up again through the
    // hazard check below, which then fails its validation: every other retired snapshot is free.
    Snapshot* held = hazard_.load(std::memory_order_seq_cst);
    std::erase_if(retired_, [held](Snapshot* s) {
        if (s == held) return false;
        delete s;
        return true;
    });
}

Mapper::Snapshot* Mapper::acquireSnapshot() {
    Snapshot* s = current_.load(std::memory_order_seq_cst);
    for (;;) {
        hazard_.store(s, std::memory_order_seq_cst);
        Snapshot* again = current_.load(std::memory_order_seq_cst);
        if (again == s) return s;
        s = again;
    }
}

void Mapper::visitValuesForCC(int cc, double x, ValueSink sink, void* context) {
    if (cc < 0 || cc > kMaxCC) return;
    x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);

    // Any controller message completes an armed learn, binding the listening parameter of this instant.
    std::uint64_t raw = learn_.load(std::memory_order_acquire);
    LearnWord w = decode(raw);
    while (w.phase == Phase::Armed) {
        LearnWord done = w;
        done.phase = Phase::Completed;
        done.bound = w.listening;
        done.cc = cc;
        if (learn_.compare_exchange_weak(raw, encode(done), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            w = done;
            break;
        }
        w = decode(raw);
    }

    const Snapshot* snap = acquireSnapshot();
    struct Release {
        std::atomic<Snapshot*>& hazard;
        ~Release() { hazard.store(nullptr, std::memory_order_release); }
    } release{hazard_};
    // a completed learn that no snapshot holds yet is appended to its controller's list
    bool pending =
        w.phase == Phase::Completed && w.cc == cc && snap->foldedSerial != w.serial && validParam(w.bound);
    const auto first = snap->start[static_cast<std::size_t>(cc)];
    const auto last = snap->start[static_cast<std::size_t>(cc) + 1];
    for (auto i = first; i < last; ++i) {
        const Snapshot::Entry& e = snap->entries[i];
        if (e.param == w.bound) pending = false;
        sink(context, MappedValue{e.param, std::clamp((e.max - e.min) * x + e.min, 0.0, 1.0)});
    }
    if (pending) sink(context, MappedValue{w.bound, std::clamp((1.0 - 0.0) * x + 0.0, 0.0, 1.0)});
}

std::vector<MappedValue> Mapper::valuesForCC(int cc, double x) {
    std::vector<MappedValue> values;
    forEachValueForCC(cc, x, [&](const MappedValue& v) { values.push_back(v); });
    return values;
}

} // namespace plimo::midi_cc
