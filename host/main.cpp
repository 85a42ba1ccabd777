// vesk-host: loads a plug-in module as a DAW does, prints its information, renders audio through it,
// runs the conformance checks or shows its editor.
#include "host/AudioFileReader.h"
#include "host/ByteFile.h"
#include "host/CommandLine.h"
#include "host/EditCommand.h"
#include "host/HostError.h"
#include "host/InfoReport.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"
#include "host/PluginLog.h"
#include "host/Renderer.h"
#include "host/SignalGenerator.h"
#include "host/UsageError.h"
#include "host/Validator.h"
#include "host/WavWriter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

using namespace veskhost;

namespace {

std::string decibels(double linear) {
    char text[32];
    // Zero or negative levels have no logarithm and are shown as -inf.
    if (linear <= 0.0) return "-inf dBFS";
    // Amplitude in decibels: 0.5 gives -6.02 dBFS.
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(linear));
    return text;
}

// The render's output: written to the WAV file, measured per channel, and shown as a progress line
// on a terminal once the render has taken a second.
class RenderOutput final : public AudioSink {
public:
    // The first progress line waits one second after construction.
    RenderOutput(WavWriter& file, int channels, int64_t total, int sampleRate)
        : file_(file),
          peak_(static_cast<size_t>(channels)),
          sum_(static_cast<size_t>(channels)),
          total_(total),
          sampleRate_(sampleRate),
          terminal_(isatty(STDERR_FILENO) == 1),
          started_(Clock::now()),
          nextShow_(started_ + std::chrono::seconds(1)) {}

    void write(const double* const* in, int32_t frames) override {
        file_.write(in, frames);
        for (size_t c = 0; c < peak_.size(); ++c) {
            for (int32_t f = 0; f < frames; ++f) {
                // Reads exactly the channel count given at construction from each block.
                peak_[c] = std::max(peak_[c], std::abs(in[c][f]));
                sum_[c] += in[c][f] * in[c][f];
            }
        }
        done_ += frames;
        // After the first line, the progress line is redrawn at most every 250 ms, overwriting
        // itself with a carriage return.
        if (terminal_ && Clock::now() >= nextShow_) {
            nextShow_ = Clock::now() + std::chrono::milliseconds(250);
            std::fprintf(stderr, "\rrendering: %.1f of %.1f s (%d %%)",
                         static_cast<double>(done_) / sampleRate_, static_cast<double>(total_) / sampleRate_,
                         static_cast<int>(100 * done_ / std::max<int64_t>(total_, 1)));
            shown_ = true;
        }
    }

    void endProgress() {
        // A carriage return and the ANSI erase-to-end sequence remove the progress line, only when
        // one was drawn.
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    void printLevels(FILE* report) const {
        for (size_t c = 0; c < peak_.size(); ++c) {
            // RMS over all frames written: a constant 0.5 gives 0.5, -6.02 dBFS.
            const double rms = done_ ? std::sqrt(sum_[c] / static_cast<double>(done_)) : 0.0;
            std::fprintf(report, "channel %zu: peak %.6f (%s), rms %.6f (%s)\n", c + 1, peak_[c],
                         decibels(peak_[c]).c_str(), rms, decibels(rms).c_str());
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    WavWriter& file_;
    std::vector<double> peak_, sum_;
    int64_t total_;
    int64_t done_ = 0;
    int sampleRate_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point started_, nextShow_;
};

std::unique_ptr<AudioSource> openInput(const CommandLine& cl) {
    if (cl.inputPath.empty()) {
        // Without an input file a signal is generated, by default 2 s at 48000 Hz in stereo; 2.0 s
        // at 44100 Hz gives 88200 frames.
        const int rate = cl.rate.value_or(48000);
        const auto frames = static_cast<int64_t>(std::llround(cl.seconds.value_or(2.0) * rate));
        return std::make_unique<SignalGenerator>(*cl.signal, rate, frames, cl.channels.value_or(2));
    }
    auto input = std::make_unique<AudioFileReader>(cl.inputPath);
    // An input file fixes the rate; --rate may only repeat it.
    if (cl.rate && *cl.rate != input->sampleRate())
        throw UsageError("--rate " + std::to_string(*cl.rate) + " differs from the input's " +
                         std::to_string(input->sampleRate()) + " Hz (vesk-host does not resample)");
    if (input->channels() > 2)
        throw HostError("input " + cl.inputPath + " has " + std::to_string(input->channels()) +
                        " channels; the plug-in takes 1 or 2");
    return input;
}

int render(const CommandLine& cl, FILE* report) {
    PendingFile::removeTemporariesOnInterrupt();
    auto input = openInput(cl);
    // The incoming state is read before any output file or plug-in exists.
    const std::vector<uint8_t> stateIn = cl.stateIn.empty() ? std::vector<uint8_t>() : readBytes(cl.stateIn);
    // Everything is written under temporary names first, so a failure leaves no output behind.
    PendingFile wav(cl.outputPath);
    std::optional<PendingFile> state;
    if (!cl.stateOut.empty()) state.emplace(cl.stateOut);

    auto plugin = loadPlugin(cl.plugin);
    Renderer renderer(*plugin, cl, input->sampleRate(), input->frames());
    WavWriter file(wav.temporaryPath(), input->sampleRate(), input->channels());
    RenderOutput output(file, input->channels(), input->frames(), input->sampleRate());
    std::vector<uint8_t> stateOut;
    try {
        stateOut = renderer.run(*input, output, stateIn);
    } catch (...) {
        // The progress line is erased before the error propagates, so the error message starts on
        // a clean line.
        output.endProgress();
        throw;
    }
    output.endProgress();
    // The WAV is closed and the state written before either file is committed.
    file.close();
    if (state) writeBytes(state->temporaryPath(), stateOut);
    wav.commit();
    if (state) state->commit();
    // The report follows the commits, so it only describes files that exist.
    std::fprintf(report, "wrote %s: %lld frames, %d channel(s), %d Hz, 64-bit float\n", cl.outputPath.c_str(),
                 static_cast<long long>(input->frames()), input->channels(), input->sampleRate());
    output.printLevels(report);
    return 0;
}

int run(const CommandLine& cl) {
    // The log stays open for the whole command; each command writes its report through it.
    PluginLog log(cl.logPath.empty() ? PluginLog::defaultDestination() : cl.logPath);
    switch (cl.command) {
    case CommandLine::Command::Info: {
        auto plugin = loadPlugin(cl.plugin);
        std::ostringstream text;
        printInfo(*plugin, text);
        std::fputs(text.str().c_str(), log.report());
        return 0;
    }
    case CommandLine::Command::Render: return render(cl, log.report());
    case CommandLine::Command::Validate: {
        resolveModulePath(cl.plugin); // a missing module is an error, not fourteen failed checks
        // The validator gets a loader, not a plug-in, so it can load a fresh instance whenever it
        // needs one.
        Validator validator([&cl] { return loadPlugin(cl.plugin); }, cl.quick);
        return validator.run(log.report()) ? 0 : 1;
    }
    case CommandLine::Command::Edit: return runEdit(cl, log.report());
    // Help is answered in main, so it only reaches run through this case, which returns 1.
    case CommandLine::Command::Help: break;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is left out of the arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const CommandLine cl = CommandLine::parse(args);
        if (cl.command == CommandLine::Command::Help) {
            std::cout << CommandLine::usage();
            return 0;
        }
        return run(cl);
    } catch (const UsageError& e) {
        std::cerr << "vesk-host: " << e.what() << "\n" << CommandLine::usage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vesk-host: error: " << e.what() << "\n";
        return 1;
    }
    return 1;
}
