// Adds one console sink, stamped with its instance's number and block counter, to the
// process-wide logger for the life of the instance.
#pragma once

#include "plimo/ConsoleAppender.h"
#include "plimo/StatefulFormatter.h"
#include "plog/Logger.h"

namespace plimo {

class StatefulLogger {
public:
    // The first logger of the module creates the process-wide logger at debug severity.
    // outputFd is where this instance's lines go: the module's copy of standard output (taken when the
    // first sink is made) unless a test or tool picks another.
    StatefulLogger(StatefulFormatter::Source instanceSource, StatefulFormatter::Source counterSource,
                   int outputFd = plog::kStandardOutput);
    // Takes the sink out of the list (the last sink moves into its place); once that returns
    // no thread writes through it any more.
    virtual ~StatefulLogger();

    StatefulLogger(const StatefulLogger&) = delete;
    StatefulLogger& operator=(const StatefulLogger&) = delete;

private:
    StatefulFormatter formatter;
    ConsoleAppender<StatefulFormatter> appender;
    plog::Logger<0>* processLogger;
};

} // namespace plimo
