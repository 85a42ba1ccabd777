#include "plimo/midi_cc/Mapper.h"

#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plimo::midi_cc {

namespace {

// The learn word: the listening parameter + 1 in the low bits, then the phase, then the controller
// of a completed learn (zero unless completed, so the audio thread can complete with one OR).
constexpr std::uint32_t kListeningMask = 0x1FFF;
constexpr std::uint32_t kArmed = 1u << 13;
constexpr std::uint32_t kCompleted = 1u << 14; // only together with kArmed
constexpr int kCCShift = 15;
constexpr unsigned kFresh = 4; // in handed_: the table there is newer than the audio thread's

std::uint32_t listeningWord(int param) { return static_cast<std::uint32_t>(param + 1) & kListeningMask; }
int listeningOf(std::uint32_t w) { return static_cast<int>(w & kListeningMask) - 1; }
int ccOf(std::uint32_t w) { return static_cast<int>(w >> kCCShift); }

bool validRange(double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }

// Removes the first mapping of param (ascending keys, list order) and a key left without mappings.
bool eraseFirstMappingOf(Mapper::CCMap& map, int param) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto& list = it->second;
        const auto m =
            std::find_if(list.begin(), list.end(), [&](const Mapping& x) { return x.param == param; });
        if (m == list.end()) continue;
        list.erase(m);
        if (list.empty()) map.erase(it);
        return true;
    }
    return false;
}

} // namespace

Mapper::Mapper(int paramCount)
    : paramCount_(std::clamp(paramCount, 0, kMaxParamCount)), learn_(listeningWord(-1)) {}

template <typename Make> void Mapper::changeLearnWord(Locked, Make make) {
    std::uint32_t w = 0;
    do {
        foldCompletedLearn(Locked{});
        w = learn_.load(std::memory_order_acquire); // the audio thread may have completed it meanwhile
    } while ((w & kCompleted) || !learn_.compare_exchange_strong(w, make(w), std::memory_order_acq_rel));
}

void Mapper::setListeningParam(int param) {
    if (!validParam(param)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused param " << param;
        return;
    }
    std::lock_guard lock(mutex_);
    changeLearnWord(Locked{}, [&](std::uint32_t w) { return (w & ~kListeningMask) | listeningWord(param); });
}

int Mapper::listeningParam() const { return listeningOf(learn_.load(std::memory_order_acquire)); }

bool Mapper::isLearning() const {
    return (learn_.load(std::memory_order_acquire) & (kArmed | kCompleted)) == kArmed;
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
    return eraseFirstMappingOf(ccMap_, param);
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
    // The audio thread gets the table without the parameter's old binding before it sees the arming.
    changeLearnWord(Locked{}, [&](std::uint32_t) {
        CCMap next = ccMap_;
        eraseFirstMappingOf(next, param);
        publish(Locked{}, next);
        return listeningWord(param) | kArmed;
    });
    // Armed: now the records and the map itself, in their documented order.
    learnTarget_ = target;
    clearMappingForParam(Locked{}, param);
    PLOGD << "Midi CC Mapper: "
          << "learning param " << param;
}

template <typename Change> void Mapper::changeListeningMapping(Change change) {
    std::lock_guard lock(mutex_);
    foldCompletedLearn(Locked{});
    const int listening = listeningParam();
    Mapping* m = findMappingForPId(Locked{}, listening);
    if (!m) return;
    change(*m, listening);
    publish(Locked{}, ccMap_);
}

void Mapper::invertRangeForListeningParam() {
    changeListeningMapping([](Mapping& m, int listening) {
        PLOGD << "Midi CC Mapper: "
              << " param " << listening << " invert range";
        std::swap(m.min, m.max);
    });
}

std::optional<double> Mapper::boundValue(double value) {
    if (std::isnan(value)) {
        PLOGW << "Midi CC Mapper Warning: "
              << "refused value " << value;
        return std::nullopt;
    }
    return std::clamp(value, 0.0, 1.0);
}

void Mapper::setMinForListeningParam(double value) {
    if (const auto v = boundValue(value))
        changeListeningMapping([&](Mapping& m, int listening) {
            PLOGD << "Midi CC Mapper: "
                  << " param " << listening << " set min " << *v;
            m.min = *v;
        });
}

void Mapper::setMaxForListeningParam(double value) {
    if (const auto v = boundValue(value))
        changeListeningMapping([&](Mapping& m, int listening) {
            PLOGD << "Midi CC Mapper: "
                  << " param " << listening << " set max " << *v;
            m.max = *v;
        });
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
    const std::uint32_t w = learn_.load(std::memory_order_acquire);
    if (w & kCompleted) {
        auto& list = copy[ccOf(w)];
        const int bound = listeningOf(w);
        if (std::none_of(list.begin(), list.end(), [&](const Mapping& m) { return m.param == bound; }))
            list.push_back(Mapping{bound, ccOf(w), 0.0, 1.0});
    }
    return copy;
}

bool Mapper::applyCompletedLearn() {
    std::lock_guard lock(mutex_);
    return foldCompletedLearn(Locked{});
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
    // Only control threads change a completed word, so it stays as read until the store below.
    const std::uint32_t w = learn_.load(std::memory_order_acquire);
    if (!(w & kCompleted)) return false;
    addMapping(Locked{}, ccOf(w), listeningOf(w));
    // the table that holds the binding goes out before the word stops saying "completed"
    publish(Locked{}, ccMap_);
    learn_.store(w & kListeningMask, std::memory_order_release);
    return true;
}

void Mapper::publish(Locked, const CCMap& map) {
    Table& t = tables_[static_cast<std::size_t>(writing_)];
    t.entries.clear();
    for (int cc = 0; cc <= kMaxCC; ++cc) {
        t.start[static_cast<std::size_t>(cc)] = static_cast<std::uint32_t>(t.entries.size());
        const auto it = map.find(cc);
        if (it == map.end()) continue;
        for (const Mapping& m : it->second) t.entries.push_back({m.param, m.min, m.max});
    }
    t.start[kMaxCC + 1] = static_cast<std::uint32_t>(t.entries.size());
    writing_ = static_cast<int>(
        handed_.exchange(static_cast<unsigned>(writing_) | kFresh, std::memory_order_acq_rel) & ~kFresh);
}

void Mapper::visitValuesForCC(int cc, double x, ValueSink sink, void* context) {
    if (cc < 0 || cc > kMaxCC) return;
    x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);

    // Any controller message completes an armed learn, binding the listening parameter of this
    // instant. Only this thread leaves "armed", so the OR always completes the word read here.
    std::uint32_t w = learn_.load(std::memory_order_acquire);
    if ((w & (kArmed | kCompleted)) == kArmed) {
        const std::uint32_t done = kCompleted | static_cast<std::uint32_t>(cc) << kCCShift;
        w = learn_.fetch_or(done, std::memory_order_acq_rel) | done;
    }
    // then the newest table: at least as new as the word just read
    if (handed_.load(std::memory_order_relaxed) & kFresh)
        reading_ = static_cast<int>(
            handed_.exchange(static_cast<unsigned>(reading_), std::memory_order_acq_rel) & ~kFresh);
    const Table& t = tables_[static_cast<std::size_t>(reading_)];

    // a completed learn that the table does not hold yet is appended to its controller's list
    int pending = (w & kCompleted) && ccOf(w) == cc ? listeningOf(w) : -1;
    for (auto i = t.start[static_cast<std::size_t>(cc)]; i < t.start[static_cast<std::size_t>(cc) + 1]; ++i) {
        const Table::Entry& e = t.entries[i];
        if (e.param == pending) pending = -1;
        sink(context, MappedValue{e.param, std::clamp((e.max - e.min) * x + e.min, 0.0, 1.0)});
    }
    if (pending >= 0) sink(context, MappedValue{pending, x});
}

std::vector<MappedValue> Mapper::valuesForCC(int cc, double x) {
    std::vector<MappedValue> values;
    forEachValueForCC(cc, x, [&](const MappedValue& v) { values.push_back(v); });
    return values;
}

} // namespace plimo::midi_cc
