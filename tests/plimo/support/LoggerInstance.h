// The two numbers of one plug-in instance and its logger, as Vesk holds them, for the logger tests.
#pragma once

#include "plimo/StatefulLogger.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct LoggerInstance {
    LoggerInstance(std::uint64_t number, int fd) : instanceNumber(number) {
        logger = std::make_unique<plimo::StatefulLogger>([this] { return instanceNumber.load(); },
                                                         [this] { return blockCounter.load(); }, fd);
    }
    std::atomic<std::uint64_t> instanceNumber;
    std::atomic<std::uint64_t> blockCounter{0};
    std::unique_ptr<plimo::StatefulLogger> logger;
};
