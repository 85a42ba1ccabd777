// Picks the base class of the plug-in class for the format this library is built for.
#pragma once

// VESK_USE_TEST_BASE forces the host-less test base, e.g. for tests of the plug-in class.
#if !defined(VESK_USE_TEST_BASE) && defined(VESK_FORMAT_VST3) && __has_include("framework/vst3/IPlugVST3.h")
#include "framework/vst3/IPlugVST3.h"
namespace iplug {
using PluginBase = IPlugVST3;
}
#elif !defined(VESK_USE_TEST_BASE) && defined(VESK_FORMAT_CLAP) && __has_include("framework/clap/IPlugCLAP.h")
#include "framework/clap/IPlugCLAP.h"
namespace iplug {
using PluginBase = IPlugCLAP;
}
#else
#include "framework/core/IPlugTestBase.h"
namespace iplug {
using PluginBase = IPlugTestBase;
}
#endif
