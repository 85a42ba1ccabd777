// Picks the base class of the plug-in class: the wrapper of the format this variant is built for.
#pragma once

// VESK_USE_TEST_BASE forces the host-less test base, e.g. for tests of the plug-in class.
#if !defined(VESK_USE_TEST_BASE) && defined(VESK_FORMAT_VST3)
#include "framework/vst3/IPlugVST3.h"
namespace iplug {
using PluginBase = IPlugVST3;
}
#elif !defined(VESK_USE_TEST_BASE) && defined(VESK_FORMAT_CLAP)
#include "framework/clap/IPlugCLAP.h"
namespace iplug {
using PluginBase = IPlugCLAP;
}
#elif !defined(VESK_USE_TEST_BASE) && defined(VESK_FORMAT_VST2)
#include "framework/vst2/IPlugVST2.h"
namespace iplug {
using PluginBase = IPlugVST2;
}
#else
#include "framework/core/IPlugTestBase.h"
namespace iplug {
using PluginBase = IPlugTestBase;
}
#endif
