// Exports of the VST 2.4 module: VSTPluginMain and main, which forwards to it.
#include "entry/InstanceCreationLock.h"
#include "plugin/Vesk.h"

#include <mutex>

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Gives every slot that was never filled the name "Empty" and the instance's current state.
void fillEmptyPresets(Vesk& instance) {
    for (iplug::PresetSlot& slot : instance.GetPresetSlots()) {
        if (slot.initialized) continue;
        slot.initialized = true;
        slot.name = "Empty";
        slot.chunk.Clear();
        instance.SerializeState(slot.chunk);
    }
}

} // namespace

VESK_EXPORT AEffect* VSTPluginMain(audioMasterCallback hostCallback) {
    Vesk* instance = nullptr;
    {
        std::lock_guard lock(entry::instanceCreationLock());
        try {
            iplug::InstanceInfo info;
            info.vst2HostCallback = reinterpret_cast<iplug::InstanceInfo::FunctionPtr>(hostCallback);
            instance = new Vesk(info);
        } catch (...) {
            return nullptr;
        }
    }
    try {
        fillEmptyPresets(*instance);
    } catch (...) {
        delete instance;
        return nullptr;
    }
    AEffect& effect = instance->GetAEffect();
    if (effect.numPrograms < 1) effect.numPrograms = 1;
    return &effect;
}

// C++ reserves the name main for the program's entry, so the symbol gets it by its assembler name.
VESK_EXPORT AEffect* vst2Main(audioMasterCallback hostCallback) __asm__("main");
VESK_EXPORT AEffect* vst2Main(audioMasterCallback hostCallback) { return VSTPluginMain(hostCallback); }
