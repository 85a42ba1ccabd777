// Build information of the module: its compile-time values and the function that logs them.
#pragma once

// The format word of this module, "VST3", "CLAP" or "VST2", written as PLUG_PRODUCT in the build
// information and in every log line; "" until the plug-in sets it from its wrapper. Any thread.
const char* plugProduct();
// Sets it (a string literal). Any thread.
void setPlugProduct(const char* formatWord);

#if defined(__x86_64__) || defined(_M_X64)
#define PLUG_ARCHS "x64"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define PLUG_ARCHS "arm64"
#elif defined(__i386__) || defined(_M_IX86)
#define PLUG_ARCHS "x86"
#elif defined(__arm__)
#define PLUG_ARCHS "arm"
#else
#define PLUG_ARCHS "unknown"
#endif

// Writes the five build-information records (branch, commit, build date, format, architecture)
// at debug severity; each message is a key of 21 characters and the value.
void logBuildInfo();
