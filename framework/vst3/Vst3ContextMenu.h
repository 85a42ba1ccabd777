// Shows an editor control's context menu inside the host's context menu for its parameter.
#pragma once

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug {
class IEditorDelegate;
namespace igraphics {
class IControl;
class IPopupMenu;
} // namespace igraphics
} // namespace iplug

namespace iplug::vst3 {

// Adds the entries of menu to the host's context menu for paramId, numbered by one running count over
// the menu tree from 0 (a submenu as its opening, its entries and its closing), and pops it up at
// (x, y). A chosen entry reaches control's onContextMenuChoice as its position in the menu that holds
// it, or -1 for a title, separator or submenu bound; nothing reaches a control that left the delegate's
// open editor. False, with nothing shown, when the handler offers no IComponentHandler3, gives no menu
// or cannot pop it up. Editor (main) thread.
bool PopupHostContextMenu(Steinberg::Vst::IComponentHandler* handler, Steinberg::IPlugView* view,
                          Steinberg::Vst::ParamID paramId, IEditorDelegate& delegate,
                          igraphics::IControl& control, const igraphics::IPopupMenu& menu, float x, float y);

} // namespace iplug::vst3
