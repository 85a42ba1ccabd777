/*
 * Turns the channel configuration string into input-output pairs and finds the largest count in
 * one direction.
 */
#include "framework/core/Config.h"

#include <algorithm>

namespace iplug {

namespace {

// Reads a decimal count at p; returns false when there is none or it is too large.
bool readCount(const char*& p, int& out) {
    if (*p < '0' || *p > '9') return false;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Checked after each digit so the value never overflows; "33" fails at its second digit.
        if (value > Config::kMaxChannelIOCount) return false;
        ++p;
    }
    out = value;
    return true;
}

} // namespace

std::vector<Config::ChannelIO> Config::ParseChannelIO(const char* str) {
    std::vector<ChannelIO> ios;
    if (!str) return ios;
    const char* p = str;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        ChannelIO io;
        // The increment consumes the dash.
        if (!readCount(p, io.inputs) || *p++ != '-' || !readCount(p, io.outputs)) return {};
        // Each pair must end at a blank or the string end, so "1-1x" discards every pair.
        if (*p != ' ' && *p != '\0') return {};
        ios.push_back(io);
    }
    return ios;
}

int Config::MaxNChannels(const std::vector<ChannelIO>& ios, ERoute route) {
    int n = 0;
    for (const auto& io : ios) n = std::max(n, route == kInput ? io.inputs : io.outputs);
    return n;
}

} // namespace iplug
