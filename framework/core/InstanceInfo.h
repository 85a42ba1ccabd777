// Information a module entry hands to a new plug-in instance; opaque to the plug-in class.
#pragma once

namespace iplug {

// The VST3 entry passes nothing. Other formats' wrappers add their fields here under their format's
// VESK_FORMAT_* condition (a plug-in descriptor, a host handle or callback); only the wrapper reads them.
struct InstanceInfo {};

} // namespace iplug
