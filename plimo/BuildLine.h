// The build values (branch, abbreviated commit, build date) as one line for the about box.
#pragma once

#include <string>

namespace plimo {

// "{branch} {commit} {date}", the values logBuildInfo writes.
std::string buildLine();

} // namespace plimo
