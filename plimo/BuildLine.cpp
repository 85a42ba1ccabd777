/*
 * Joins branch, commit and build date with single spaces into one line.
 */
#include "plimo/BuildLine.h"

#include "PlimoBuildValues.h"

namespace plimo {

std::string buildLine() {
    return std::string(PLUG_GIT_BRANCH_NAME) + " " + PLUG_GIT_COMMIT_SHA + " " + PLUG_BUILD_DATE;
}

} // namespace plimo
