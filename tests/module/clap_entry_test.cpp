// Loads Vesk.clap with dlopen and checks its entry record, factory and descriptor as a CLAP host sees them.
#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Loads the module afresh for each test; TearDown calls deinit even where init was never called,
// which the entry must allow, as DeinitTwiceThenInitAgain also checks.
class ClapModule : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here rather than later; RTLD_LOCAL keeps the
        // module's symbols out of the global scope, so lookups go through this handle.
        handle = dlopen(VESK_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
        ASSERT_NE(entry, nullptr);
        // The factory is fetched before init, which lets
        // BeforeInitOnePluginButNoDescriptorAndNoInstance see what it answers without init.
        factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override {
        if (entry) entry->deinit();
        if (handle) dlclose(handle);
    }

    // Every instance is made against the fixture's host.
    const clap_plugin* create(const char* id) { return factory->create_plugin(factory, &host, id); }

    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    // The host fields in order: CLAP version, no host data, name, empty vendor, url and version,
    // get_extension offering no extension, and the three request callbacks doing nothing.
    clap_host host{CLAP_VERSION,
                   nullptr,
                   "test",
                   "",
                   "",
                   "",
                   [](const clap_host*, const char*) -> const void* { return nullptr; },
                   [](const clap_host*) {},
                   [](const clap_host*) {},
                   [](const clap_host*) {}};
};

// A null features pointer yields an empty list instead of failing.
std::vector<std::string> features(const clap_plugin_descriptor& d) {
    std::vector<std::string> out;
    for (const char* const* f = d.features; f && *f; ++f) out.emplace_back(*f);
    return out;
}

void expectVeskDescriptor(const clap_plugin_descriptor& d) {
    EXPECT_EQ(d.clap_version.major, 1u);
    EXPECT_EQ(d.clap_version.minor, 2u);
    EXPECT_EQ(d.clap_version.revision, 7u);
    EXPECT_STREQ(d.id, "io.PlimoAudio.Vesk");
    EXPECT_STREQ(d.name, "Vesk");
    EXPECT_STREQ(d.vendor, "PlimoAudio");
    // Only the scheme of the url is checked, not the rest of it.
    EXPECT_TRUE(d.url && std::strncmp(d.url, "https://", 8) == 0);
    EXPECT_STREQ(d.manual_url, "https://...");
    EXPECT_STREQ(d.support_url, "https://...");
    EXPECT_STREQ(d.version, "1.1.8");
    EXPECT_STREQ(d.description, "A simple audio effect");
    EXPECT_EQ(features(d), std::vector<std::string>{"audio-effect"});
}

TEST_F(ClapModule, EntryRecordAndExports) {
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_EQ(entry->clap_version.minor, 2u);
    EXPECT_EQ(entry->clap_version.revision, 7u);
    // The exported clap_factory symbol must be the very object get_factory returns.
    EXPECT_EQ(dlsym(handle, "clap_factory"), factory);
    // None of these names may be exported by the module: entry points of other formats, an init
    // name and a mangled destructor.
    for (const char* name : {"GetPluginFactory", "VSTPluginMain", "entryInit", "_ZN4VeskD0Ev"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(ClapModule, FactoryIdIsComparedByteForByte) {
    EXPECT_EQ(entry->get_factory("clap.plugin-factory"), factory);
    // A different case, a trailing space, a prefix, an empty string and null must each be refused.
    for (const char* id :
         std::vector<const char*>{"CLAP.PLUGIN-FACTORY", "clap.plugin-factory ", "clap.plugin", "", nullptr})
        EXPECT_EQ(entry->get_factory(id), nullptr) << (id ? id : "(null)");
}

// The plugin count is known before init, but the descriptor and creating an instance both wait for
// init.
TEST_F(ClapModule, BeforeInitOnePluginButNoDescriptorAndNoInstance) {
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    EXPECT_EQ(create("io.PlimoAudio.Vesk"), nullptr);
}

TEST_F(ClapModule, DescriptorAfterInit) {
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    expectVeskDescriptor(*d);
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
    // 0xFFFFFFFF is far out of range and must not wrap to a valid index.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0xFFFFFFFFu), nullptr);
}

TEST_F(ClapModule, CreateByExactIdOnly) {
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    const clap_plugin* a = create("io.PlimoAudio.Vesk");
    const clap_plugin* b = create("io.PlimoAudio.Vesk");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two creations give separate instances with separate data, both pointing to the one
    // descriptor.
    EXPECT_NE(a, b);
    EXPECT_NE(a->plugin_data, b->plugin_data);
    EXPECT_EQ(a->desc, factory->get_plugin_descriptor(factory, 0));
    // Only the exact id creates; a lower-case id, a suffixed id, an empty string and null all give
    // null.
    for (const char* id : std::vector<const char*>{"io.plimoaudio.vesk", "io.PlimoAudio.Vesk2", "", nullptr})
        EXPECT_EQ(create(id), nullptr) << (id ? id : "(null)");
    ASSERT_TRUE(a->init(a));
    ASSERT_TRUE(b->init(b));
    a->destroy(a);
    b->destroy(b);
}

TEST_F(ClapModule, InitTwiceKeepsTheDescriptor) {
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    const clap_plugin_descriptor* first = factory->get_plugin_descriptor(factory, 0);
    const clap_plugin* instance = create("io.PlimoAudio.Vesk");
    ASSERT_NE(instance, nullptr);
    // A second init succeeds and keeps the descriptor in place, so an instance's desc pointer
    // stays valid.
    EXPECT_TRUE(entry->init(VESK_CLAP_MODULE));
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), first);
    ASSERT_EQ(instance->desc, first);
    expectVeskDescriptor(*instance->desc);
    instance->destroy(instance);
}

// After deinit no descriptor or instance is given; a second deinit changes nothing and the count
// stays 1; a new init gives them back.
TEST_F(ClapModule, DeinitTwiceThenInitAgain) {
    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    entry->deinit();
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
    EXPECT_EQ(create("io.PlimoAudio.Vesk"), nullptr);
    entry->deinit();
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
    EXPECT_EQ(factory->get_plugin_count(factory), 1u);

    ASSERT_TRUE(entry->init(VESK_CLAP_MODULE));
    const clap_plugin_descriptor* d = factory->get_plugin_descriptor(factory, 0);
    ASSERT_NE(d, nullptr);
    expectVeskDescriptor(*d);
    const clap_plugin* instance = create("io.PlimoAudio.Vesk");
    ASSERT_NE(instance, nullptr);
    instance->destroy(instance);
}

} // namespace
