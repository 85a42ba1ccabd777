/*
 * A VST3 plug-in factory. registerClass keeps each class's 8-bit info, a UTF-16 copy made once,
 * and a create function with its context. The info methods answer by index from that list, and
 * createInstance looks a class up by id, builds it and asks it for the requested interface. The
 * factory counts its own references and deletes itself when the count reaches zero.
 */
#include "entry/vst3/PluginFactory.h"

#include <cstring>
#include <new>

using namespace Steinberg;

namespace entry {

namespace {

// ASCII/UTF-8 text of the class information to UTF-16, cut to the field and zero-terminated.
template <std::size_t N> void toUtf16(char16 (&dst)[N], const char* src) {
    // Zeroing first leaves every unused unit 0; the loop stops at N − 1, so the last unit always
    // stays 0. Each byte is widened to one UTF-16 unit.
    std::memset(dst, 0, sizeof(dst));
    for (std::size_t i = 0; i + 1 < N && src[i] != 0; ++i)
        dst[i] = static_cast<char16>(static_cast<unsigned char>(src[i]));
}

// Both arrays have the same size, so the whole field, padding included, is copied.
template <std::size_t N> void copyText(char8 (&dst)[N], const char8 (&src)[N]) { std::memcpy(dst, src, N); }

} // namespace

PluginFactory::PluginFactory(const PFactoryInfo& info) : factoryInfo_(info) {}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunc createFunc, void* context) {
    ClassEntry entry{};
    entry.info = info;
    std::memcpy(entry.infoW.cid, info.cid, sizeof(TUID));
    entry.infoW.cardinality = info.cardinality;
    copyText(entry.infoW.category, info.category);
    toUtf16(entry.infoW.name, info.name);
    entry.infoW.classFlags = info.classFlags;
    copyText(entry.infoW.subCategories, info.subCategories);
    toUtf16(entry.infoW.vendor, info.vendor);
    toUtf16(entry.infoW.version, info.version);
    toUtf16(entry.infoW.sdkVersion, info.sdkVersion);
    entry.createFunc = createFunc;
    entry.context = context;
    // Allocation failure is turned into false, so no exception leaves registerClass.
    try {
        classes_.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // All four interfaces are answered with the same pointer, because IPluginFactory3 derives from
    // each of the others.
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef() { return ++refCount_; }

uint32 PLUGIN_API PluginFactory::release() {
    const uint32 left = --refCount_;
    // left was read before the delete, so it is still valid to return.
    if (left == 0) delete this;
    return left;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = factoryInfo_;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses() { return static_cast<int32>(classes_.size()); }

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    // The index is checked against the registered count before the list is read.
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    const PClassInfo2& src = classes_[static_cast<std::size_t>(index)].info;
    std::memcpy(info->cid, src.cid, sizeof(TUID));
    info->cardinality = src.cardinality;
    // Only the fixed-size fields that PClassInfo has are copied from the stored PClassInfo2.
    std::memcpy(info->category, src.category, sizeof(info->category));
    std::memcpy(info->name, src.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = classes_[static_cast<std::size_t>(index)].info;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info || index < 0 || index >= countClasses()) return kInvalidArgument;
    *info = classes_[static_cast<std::size_t>(index)].infoW;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const ClassEntry& entry : classes_) {
        // The first class whose id matches is used.
        if (!FUnknownPrivate::iidEqual(entry.info.cid, cid)) continue;
        FUnknown* instance = entry.createFunc(entry.context);
        if (!instance) return kNoInterface;
        const tresult result = instance->queryInterface(iid, obj);
        // Drops the creator's reference; on success the caller keeps the one that queryInterface
        // added.
        instance->release();
        if (result != kResultOk) *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

// The host context is accepted and not kept.
tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*) { return kResultOk; }

} // namespace entry
