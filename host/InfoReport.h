// The text `vesk-host info` prints: factory, classes, buses and every parameter.
#pragma once

#include "host/Plugin.h"

#include <ostream>

namespace veskhost {

void printInfo(const Plugin& plugin, std::ostream& out);

} // namespace veskhost
