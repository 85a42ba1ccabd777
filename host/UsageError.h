// A command line the host cannot run: a wrong option, value or combination.
#pragma once

#include "host/HostError.h"

namespace veskhost {

class UsageError : public HostError {
public:
    using HostError::HostError;
};

} // namespace veskhost
