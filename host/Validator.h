// The conformance run of vesk-host validate: the same checks for every module format, through the
// format-neutral Plugin interface, each reported as one line with pass or fail and a reason.
#pragma once

#include "host/Plugin.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veskhost {

class Validator {
public:
    // Makes a fresh instance (loading the module when it is not loaded); throws HostError.
    using Factory = std::function<std::unique_ptr<Plugin>()>;

    enum class Outcome { Pass, Fail, Skip };
    struct Result {
        std::string check;
        Outcome outcome = Outcome::Fail;
        std::string reason;
    };

    // quick: fewer rates, block sizes, values and repeats.
    Validator(Factory factory, bool quick);

    // Runs every check in a child process of its own, so a crash or a hang fails only its line, and
    // prints each line to `report` as it ends. True when none failed.
    bool run(FILE* report);

    // The check names in the order they run.
    static std::vector<std::string> checks();

    // Runs one check in this process; throws HostError for a plug-in call that fails.
    Result runCheck(const std::string& check);

private:
    Factory factory_;
    bool quick_;
};

} // namespace veskhost
