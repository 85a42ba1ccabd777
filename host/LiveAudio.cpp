/*
 * Runs a plug-in in real time on its own thread, fed from a generated signal. The constructor
 * sizes the channel buffers and pointer arrays once. start() starts the plug-in and then spawns
 * run(), which processes maxBlock frames per block at a steady clock pace. stop() clears running_,
 * joins the thread and only then stops the plug-in. An exception on the thread is kept in failure_
 * and ends the loop.
 */
#include "host/LiveAudio.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace veskhost {

namespace {
// A signal longer than any session.
constexpr int64_t kSignalSeconds = 7 * 24 * 3600;
} // namespace

LiveAudio::LiveAudio(Plugin& plugin, const ProcessConfig& config, SignalKind signal,
                     std::vector<TimedEvent> events)
    : plugin_(plugin),
      config_(config),
      signal_(signal, static_cast<int>(config.sampleRate),
              kSignalSeconds * static_cast<int64_t>(config.sampleRate), config.channels),
      in_(static_cast<size_t>(config.channels), std::vector<double>(static_cast<size_t>(config.maxBlock))),
      out_(in_),
      events_(std::move(events)) {
    blockEvents_.reserve(events_.size());
    // The pointers are taken once; in_ and out_ are never resized afterwards, so they stay valid
    // for every block.
    for (auto& c : in_) inPointers_.push_back(c.data());
    for (auto& c : out_) outPointers_.push_back(c.data());
}

LiveAudio::~LiveAudio() { stop(); }

void LiveAudio::start() {
    if (started_) return;
    plugin_.start(config_);
    // started_ is set only after plugin_.start returns, so a start that throws leaves stop() from
    // calling plugin_.stop().
    started_ = true;
    running_.store(true);
    thread_ = std::thread([this] { run(); });
}

void LiveAudio::stop() {
    // Clearing the flag first lets the loop end after its current block, and joining before
    // plugin_.stop keeps process and stop from overlapping.
    running_.store(false);
    if (thread_.joinable()) thread_.join();
    if (started_) plugin_.stop();
    started_ = false;
}

void LiveAudio::run() {
    using Clock = std::chrono::steady_clock;
    // One block's duration, e.g. 512 / 48000 ≈ 10.67 ms.
    const auto block = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(config_.maxBlock / config_.sampleRate));
    // due advances by fixed steps rather than from now(), so sleep overshoot does not build up; a
    // late block makes sleep_until return at once and the next blocks catch up.
    auto due = Clock::now();
    size_t next = 0;
    int64_t frame = 0;
    try {
        while (running_.load()) {
            blockEvents_.clear();
            // Events are taken in order while they fall before the end of this block. For example,
            // frame 600 with maxBlock 512 goes to the second block at offset 88.
            for (; next < events_.size() && events_[next].frame < frame + config_.maxBlock; ++next) {
                blockEvents_.push_back(events_[next].event);
                blockEvents_.back().offset =
                    static_cast<int32_t>(std::max<int64_t>(events_[next].frame - frame, 0));
            }
            signal_.read(inPointers_.data(), config_.maxBlock);
            plugin_.process(inPointers_.data(), outPointers_.data(), config_.maxBlock, blockEvents_);
            frame += config_.maxBlock;
            blocks_.fetch_add(1, std::memory_order_relaxed);
            due += block;
            std::this_thread::sleep_until(due);
        }
    } catch (const std::exception& e) {
        // failure_ is written only here, on the audio thread; it is safe to read once stop() has
        // joined that thread.
        failure_ = e.what();
        running_.store(false);
    }
}

} // namespace veskhost
