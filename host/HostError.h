// Error raised by the host library for a failure the user should see (bad module, argument or file).
#pragma once

#include <stdexcept>
#include <string>

namespace veskhost {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace veskhost
