// Loads Vesk.vst3 with dlopen and checks its exports, factory and class information.
#include "support/ModuleLog.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <regex>
#include <set>
#include <thread>

using namespace Steinberg;

namespace {

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// The factory's single class is created and checked by this 16-byte id; CreateInstance flips one
// bit of it to get an id that must be refused.
constexpr unsigned char kClassIdBytes[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                             'P',  'l',  'm',  'A',  'V',  'e',  's',  'k'};
// createInstance and the info structs take the class id as a char pointer, so the byte table is
// viewed through one.
const char* const kClassId = reinterpret_cast<const char*>(kClassIdBytes);

// Each test opens and enters the module in SetUp; TearDown calls ModuleExit and then dlclose on
// the same handle.
class Vst3Module : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here with
        // dlerror's text; RTLD_LOCAL keeps the module's symbols off the global lookup, so dlsym on
        // this handle sees its own exports.
        handle = dlopen(VESK_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(handle, "ModuleEntry"));
        ASSERT_NE(entry, nullptr);
        // ModuleEntry receives the handle and must report success before the factory is fetched.
        ASSERT_TRUE(entry(handle));
        getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        // The callback creates and releases one instance and then releases the factory reference
        // it took, leaving the factory's reference count where it was.
        testsupport::ModuleLog::get([this] {
            IPluginFactory* factory = getFactory();
            void* obj = nullptr;
            factory->createInstance(kClassId, Vst::IComponent::iid, &obj);
            if (obj) static_cast<Vst::IComponent*>(obj)->release();
            factory->release();
        });
    }
    void TearDown() override {
        // When SetUp's first assertion fails, handle stays null and there is nothing to exit or
        // close.
        if (!handle) return;
        auto exitProc = reinterpret_cast<ModuleExitProc>(dlsym(handle, "ModuleExit"));
        // A missing ModuleExit is tolerated; when it is exported it must succeed.
        if (exitProc) {
            EXPECT_TRUE(exitProc());
        }
        dlclose(handle);
    }

    void* handle = nullptr;
    // Each call returns one factory reference that the caller must release.
    GetFactoryProc getFactory = nullptr;
};

// Exactly the format's entry points are exported.
TEST_F(Vst3Module, ExportsOnlyTheEntryPoints) {
    // The VST3 entry points, including the InitDll/ExitDll pair, must all be present.
    for (const char* name : {"GetPluginFactory", "InitDll", "ExitDll", "ModuleEntry", "ModuleExit"})
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // Entry points of other plug-in formats and an internal C++ symbol must not be visible.
    for (const char* name : {"newPluginInstance", "clap_entry", "VSTPluginMain", "_ZN4VeskD0Ev"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(Vst3Module, FactoryAndClassInformation) {
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "PlimoAudio");
    EXPECT_EQ(info.flags, 16);
    ASSERT_EQ(factory->countClasses(), 1);

    void* f2 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, &f2), kResultOk);
    PClassInfo2 ci;
    ASSERT_EQ(static_cast<IPluginFactory2*>(f2)->getClassInfo2(0, &ci), kResultOk);
    EXPECT_EQ(std::memcmp(ci.cid, kClassIdBytes, sizeof(TUID)), 0);
    // 0x7FFFFFFF is the SDK's value for any number of instances.
    EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(ci.category, "Audio Module Class");
    EXPECT_STREQ(ci.name, "Vesk");
    EXPECT_EQ(ci.classFlags, 2u);
    EXPECT_STREQ(ci.subCategories, "Fx");
    EXPECT_STREQ(ci.vendor, "");
    EXPECT_STREQ(ci.version, "1.1.8");
    EXPECT_STREQ(ci.sdkVersion, "VST 3.7.14");
    static_cast<IPluginFactory2*>(f2)->release();

    void* f3 = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &f3), kResultOk);
    PClassInfoW wi;
    ASSERT_EQ(static_cast<IPluginFactory3*>(f3)->getClassInfoUnicode(0, &wi), kResultOk);
    // The UTF-16 name matches the plain four-character "Vesk"; index 4 is its terminator.
    EXPECT_EQ(wi.name[0], u'V');
    EXPECT_EQ(wi.name[4], 0);
    EXPECT_EQ(wi.version[0], u'1');
    static_cast<IPluginFactory3*>(f3)->release();
    // The references from both queryInterface calls were released above, so dropping the
    // getFactory reference brings the count to 0.
    EXPECT_EQ(factory->release(), 0u);
}

// Two calls share one factory; once it is released completely a new one is built.
TEST_F(Vst3Module, FactoryLifetime) {
    IPluginFactory* a = getFactory();
    IPluginFactory* b = getFactory();
    // Both calls hand out the same object with one reference each: the first release leaves 1, the
    // second 0.
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->release(), 1u);
    EXPECT_EQ(b->release(), 0u);
    // After the count reached zero, getFactory must build a new factory that still lists the
    // class.
    IPluginFactory* c = getFactory();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->countClasses(), 1);
    PClassInfo ci;
    ASSERT_EQ(c->getClassInfo(0, &ci), kResultOk);
    EXPECT_STREQ(ci.name, "Vesk");
    EXPECT_EQ(c->release(), 0u);
}

TEST_F(Vst3Module, CreateInstance) {
    IPluginFactory* factory = getFactory();
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(kClassId, Vst::IComponent::iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    auto* component = static_cast<Vst::IComponent*>(obj);
    void* processor = nullptr;
    EXPECT_EQ(component->queryInterface(Vst::IAudioProcessor::iid, &processor), kResultOk);
    ASSERT_NE(processor, nullptr);
    static_cast<Vst::IAudioProcessor*>(processor)->release();
    EXPECT_EQ(component->release(), 0u);

    TUID wrong;
    std::memcpy(wrong, kClassIdBytes, sizeof(TUID));
    // XOR with 1 on the last byte gives an id one bit away from the real class, which must not
    // match.
    wrong[15] = static_cast<char>(wrong[15] ^ 1);
    // obj starts non-null so the check below proves a refused creation writes null back.
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(wrong, Vst::IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    factory->release();
}

// Concurrent constructions get distinct, consecutive instance numbers. The numbers show in the
// instances' log lines ("_VST3_<n> "); the test collects them from the captured standard output.
TEST_F(Vst3Module, ConcurrentCreationGetsDistinctNumbers) {
    IPluginFactory* factory = getFactory();
    testsupport::ModuleLog& log = testsupport::ModuleLog::get({});
    // take() discards earlier output, so only the two creations below are scanned.
    log.take();
    void* objs[2] = {};
    // Two threads race through createInstance on the one shared factory.
    std::thread t0([&] { factory->createInstance(kClassId, Vst::IComponent::iid, &objs[0]); });
    std::thread t1([&] { factory->createInstance(kClassId, Vst::IComponent::iid, &objs[1]); });
    t0.join();
    t1.join();
    for (void* o : objs) {
        ASSERT_NE(o, nullptr);
        static_cast<Vst::IComponent*>(o)->release();
    }
    factory->release();
    const std::string out = log.take();
    std::set<unsigned long> numbers;
    // The group captures the digits after "_VST3_"; the set merges repeats when one instance logs
    // several lines.
    const std::regex stamp("_VST3_([0-9]+) ");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), stamp); it != std::sregex_iterator(); ++it)
        numbers.insert(std::stoul((*it)[1].str()));
    ASSERT_EQ(numbers.size(), 2u) << out;
    // For example {4, 5} passes, while {4, 6} fails because the numbers are not consecutive.
    EXPECT_EQ(*numbers.rbegin(), *numbers.begin() + 1);
}

} // namespace
