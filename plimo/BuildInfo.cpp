/*
 * Keeps the module's format word and logs the generated build values together with it.
 */
#include "plimo/BuildInfo.h"

#include "plog/Log.h"

#include <atomic>

// Generated at every build by plimo/BuildInfo.cmake: PLUG_GIT_BRANCH_NAME, PLUG_GIT_COMMIT_SHA,
// PLUG_BUILD_DATE.
#include "PlimoBuildValues.h"

namespace {

// Readers on any thread see either "" or the whole pointer last stored; the text itself is never
// copied.
std::atomic<const char*> productWord{""};

} // namespace

const char* plugProduct() { return productWord.load(std::memory_order_acquire); }

void setPlugProduct(const char* formatWord) {
    // A null word is stored as "", so plugProduct never returns null.
    productWord.store(formatWord ? formatWord : "", std::memory_order_release);
}

void logBuildInfo() {
    PLOGD << "PLUG_GIT_BRANCH_NAME " << PLUG_GIT_BRANCH_NAME;
    PLOGD << "PLUG_GIT_COMMIT_SHA  " << PLUG_GIT_COMMIT_SHA;
    PLOGD << "PLUG_BUILD_DATE      " << PLUG_BUILD_DATE;
    PLOGD << "PLUG_PRODUCT         " << plugProduct();
    PLOGD << "PLUG_ARCHS           " << PLUG_ARCHS;
}
