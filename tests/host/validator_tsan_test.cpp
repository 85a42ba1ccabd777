// The validate checks that run two threads, in this process so ThreadSanitizer sees both: on the
// fixture module and on the built Vesk.vst3 and Vesk.clap (whose loader hands the main thread's
// parameter edits to the next block).
#include "host/PluginLoader.h"
#include "host/Validator.h"

#include <gtest/gtest.h>

using namespace veskhost;

namespace {

void expectPasses(const std::string& module, const std::string& check) {
    Validator validator([module] { return loadPlugin(module); }, true);
    const Validator::Result r = validator.runCheck(check);
    EXPECT_EQ(r.outcome, Validator::Outcome::Pass) << module << ": " << r.check << ": " << r.reason;
}

} // namespace

TEST(ValidatorThreads, FixtureModule) { expectPasses(std::string(VESK_FIXTURES) + "/good.so", "threads"); }

TEST(ValidatorThreads, VeskModule) {
    for (int i = 0; i < 3; ++i) expectPasses(VESK_VST3_BUNDLE, "threads");
}

TEST(ValidatorThreads, VeskClapModule) {
    for (int i = 0; i < 3; ++i) expectPasses(VESK_CLAP_MODULE, "threads");
}
