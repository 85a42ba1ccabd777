/*
 * Ties one formatter and one console sink to the process-wide logger. The constructor registers
 * the sink, and the destructor takes it back out.
 */
#include "plimo/StatefulLogger.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plimo {

// The appender keeps a pointer to formatter, and members are built in declaration order, so
// formatter must stay declared first.
StatefulLogger::StatefulLogger(StatefulFormatter::Source instanceSource,
                               StatefulFormatter::Source counterSource, int outputFd)
    : formatter(std::move(instanceSource), std::move(counterSource)),
      appender(&formatter, outputFd),
      processLogger(&plog::init<0>(plog::debug, &appender)) {}

StatefulLogger::~StatefulLogger() {
    // records raised on the audio thread still go out through this sink too
    processLogger->deliverHandedOver();
    // The found sink is overwritten by the last one and then popped, so the order of the other
    // sinks is not kept. If the sink is not in the list, nothing changes.
    processLogger->editAppenders([this](std::vector<plog::IAppender*>& sinks) {
        const auto it = std::find(sinks.begin(), sinks.end(), &appender);
        if (it == sinks.end()) return;
        *it = sinks.back();
        sinks.pop_back();
    });
}

} // namespace plimo
