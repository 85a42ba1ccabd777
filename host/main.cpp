// vesk-host: loads a plug-in module as a DAW does, prints its information or renders audio through it.
#include "host/AudioFile.h"
#include "host/CommandLine.h"
#include "host/HostError.h"
#include "host/InfoReport.h"
#include "host/PendingFile.h"
#include "host/PluginLoader.h"
#include "host/Renderer.h"
#include "host/SignalGenerator.h"
#include "host/UsageError.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace veskhost;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot read state file " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw HostError("cannot read state file " + path);
    if (bytes.empty()) throw HostError("state file " + path + " is empty");
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw HostError("cannot write " + path);
}

std::string decibels(double linear) {
    char text[32];
    if (linear <= 0.0) return "-inf dBFS";
    std::snprintf(text, sizeof text, "%.2f dBFS", 20.0 * std::log10(linear));
    return text;
}

void printLevels(const AudioData& audio) {
    for (size_t c = 0; c < audio.channels.size(); ++c) {
        double peak = 0.0, sum = 0.0;
        for (double x : audio.channels[c]) {
            peak = std::max(peak, std::abs(x));
            sum += x * x;
        }
        const double rms = audio.frames() ? std::sqrt(sum / static_cast<double>(audio.frames())) : 0.0;
        std::printf("channel %zu: peak %.6f (%s), rms %.6f (%s)\n", c + 1, peak, decibels(peak).c_str(), rms,
                    decibels(rms).c_str());
    }
}

int render(const CommandLine& cl) {
    AudioData input;
    if (!cl.inputPath.empty()) {
        input = readAudioFile(cl.inputPath);
        if (cl.rate && *cl.rate != input.sampleRate)
            throw UsageError("--rate " + std::to_string(*cl.rate) + " differs from the input's " +
                             std::to_string(input.sampleRate) + " Hz (vesk-host does not resample)");
        if (input.channels.size() > 2)
            throw HostError("input " + cl.inputPath + " has " + std::to_string(input.channels.size()) +
                            " channels; the plug-in takes 1 or 2");
    } else {
        const int rate = cl.rate.value_or(48000);
        const auto frames = static_cast<int64_t>(std::llround(cl.seconds.value_or(2.0) * rate));
        input = generateSignal(*cl.signal, rate, frames, cl.channels.value_or(2));
    }
    const std::vector<uint8_t> stateIn = cl.stateIn.empty() ? std::vector<uint8_t>() : readBytes(cl.stateIn);

    auto plugin = loadPlugin(cl.plugin);
    Renderer renderer(*plugin, cl, input.sampleRate, static_cast<int64_t>(input.frames()));
    RenderResult result = renderer.run(input, stateIn);

    // Everything is written under temporary names first, so a failure leaves no output behind.
    PendingFile wav(cl.outputPath);
    writeWavDouble(wav.temporaryPath(), result.output);
    std::optional<PendingFile> state;
    if (!cl.stateOut.empty()) {
        state.emplace(cl.stateOut);
        writeBytes(state->temporaryPath(), result.state);
    }
    wav.commit();
    if (state) state->commit();
    std::fflush(stdout);
    std::printf("wrote %s: %zu frames, %zu channel(s), %d Hz, 64-bit float\n", cl.outputPath.c_str(),
                result.output.frames(), result.output.channels.size(), result.output.sampleRate);
    printLevels(result.output);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const CommandLine cl = CommandLine::parse(args);
        switch (cl.command) {
        case CommandLine::Command::Help: std::cout << CommandLine::usage(); return 0;
        case CommandLine::Command::Info: {
            auto plugin = loadPlugin(cl.plugin);
            printInfo(*plugin, std::cout);
            return 0;
        }
        case CommandLine::Command::Render: return render(cl);
        }
    } catch (const UsageError& e) {
        std::cerr << "vesk-host: " << e.what() << "\n" << CommandLine::usage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vesk-host: error: " << e.what() << "\n";
        return 1;
    }
    return 1;
}
