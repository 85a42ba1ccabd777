#include "plimo/BuildInfo.h"

#include "plog/Log.h"

// Generated at every build by plimo/BuildInfo.cmake: PLUG_GIT_BRANCH_NAME, PLUG_GIT_COMMIT_SHA,
// PLUG_BUILD_DATE.
#include "PlimoBuildValues.h"

void logBuildInfo() {
    PLOGD << "PLUG_GIT_BRANCH_NAME " << PLUG_GIT_BRANCH_NAME;
    PLOGD << "PLUG_GIT_COMMIT_SHA  " << PLUG_GIT_COMMIT_SHA;
    PLOGD << "PLUG_BUILD_DATE      " << PLUG_BUILD_DATE;
    PLOGD << "PLUG_PRODUCT         " << PLUG_PRODUCT;
    PLOGD << "PLUG_ARCHS           " << PLUG_ARCHS;
}
