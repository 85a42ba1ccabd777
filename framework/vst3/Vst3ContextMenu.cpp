/*
 * Fills the host's context menu for a parameter with a control's popup-menu entries and routes the
 * host's choice back to the control. PopupHostContextMenu needs IComponentHandler3 from the
 * component handler, asks it for a menu tied to the view and parameter, fills it through a new
 * ControlMenuTarget, and shows it at the rounded point. The target gives every host entry, group
 * markers included, a running number used as its tag. It maps that tag back to the item's position
 * within its own menu, and calls the control only if it is still in the same UI.
 */
#include "framework/vst3/Vst3ContextMenu.h"

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IPopupMenu.h"
#include "framework/vst3/Utf16.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <atomic>
#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug::vst3 {

namespace {

using igraphics::IPopupMenu;

// The target of every entry of one host menu: turns the running number back into the position that
// the control is told.
class ControlMenuTarget final : public IContextMenuTarget {
public:
    // The UI is captured now, so a later editor with a different UI pointer is recognised.
    ControlMenuTarget(IEditorDelegate& delegate, igraphics::IControl& control)
        : delegate_(delegate), ui_(delegate.GetUI()), control_(control) {}

    tresult PLUGIN_API executeMenuItem(int32 tag) override {
        // Tags come back from the host, so any outside the numbered range are refused.
        if (tag < 0 || tag >= static_cast<int32>(positions_.size())) return kInvalidArgument;
        if (!controlAlive()) return kResultFalse;
        // The position is the item's index within its own submenu, so entries from different
        // submenus can pass the same position.
        control_.onContextMenuChoice(positions_[static_cast<std::size_t>(tag)]);
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IContextMenuTarget::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<IContextMenuTarget*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount_; }
    uint32 PLUGIN_API release() override {
        const uint32 n = --refCount_;
        if (n == 0) delete this;
        return n;
    }

    // Adds the entries of menu and of its submenus to host, numbering them from positions_.size().
    void addEntries(IContextMenu& host, const IPopupMenu& menu) {
        for (int i = 0; i < menu.NItems(); ++i) {
            const IPopupMenu::Item& item = *menu.GetItem(i);
            // A submenu is framed by a group start and a group end, each using up a running number
            // with position -1.
            if (IPopupMenu* sub = item.GetSubmenu()) {
                add(host, item.GetText().c_str(), IContextMenuItem::kIsGroupStart, -1);
                addEntries(host, *sub);
                add(host, "", IContextMenuItem::kIsGroupEnd, -1);
                continue;
            }
            int32 flags = 0;
            if (item.GetIsSeparator()) flags |= IContextMenuItem::kIsSeparator;
            if (!item.GetEnabled()) flags |= IContextMenuItem::kIsDisabled;
            if (item.GetChecked()) flags |= IContextMenuItem::kIsChecked;
            // Items that cannot be chosen are stored with position -1.
            add(host, item.GetText().c_str(), flags, item.GetChoosable() ? i : -1);
        }
    }

private:
    ~ControlMenuTarget() = default;

    void add(IContextMenu& host, const char* text, int32 flags, int position) {
        IContextMenuItem entry{};
        // 128 code units is the size of the name field; longer text is cut short.
        utf8ToUtf16(text, entry.name, 128);
        // The tag equals the index the push_back below fills, so the two steps must stay together
        // and in this order.
        entry.tag = static_cast<int32>(positions_.size());
        entry.flags = flags;
        positions_.push_back(position);
        // Every entry shares this one target.
        host.addItem(entry, this);
    }

    // The host may keep the target after the editor that made it closed.
    bool controlAlive() const {
        // No UI, or a different UI now on the delegate, means the control's editor is gone.
        if (!ui_ || delegate_.GetUI() != ui_) return false;
        // Linear scan of the UI's controls for the exact control pointer.
        for (int i = 0; i < ui_->NControls(); ++i)
            if (ui_->GetControl(i) == &control_) return true;
        return false;
    }

    std::atomic<uint32> refCount_{1};
    IEditorDelegate& delegate_;
    igraphics::IGraphics* ui_;
    igraphics::IControl& control_;
    std::vector<int> positions_; // by running number: the position told to the control
};

} // namespace

bool PopupHostContextMenu(IComponentHandler* handler, IPlugView* view, ParamID paramId,
                          IEditorDelegate& delegate, igraphics::IControl& control, const IPopupMenu& menu,
                          float x, float y) {
    if (!handler) return false;
    IComponentHandler3* handler3 = nullptr;
    // Without IComponentHandler3 the function returns false, so the caller shows its own popup
    // instead.
    if (handler->queryInterface(IComponentHandler3::iid, reinterpret_cast<void**>(&handler3)) != kResultOk ||
        !handler3)
        return false;
    IContextMenu* hostMenu = handler3->createContextMenu(view, &paramId);
    // The queried interface is released as soon as the menu exists.
    handler3->release();
    if (!hostMenu) return false;
    // The target starts with the one reference released below; any references the host takes keep
    // it alive after that.
    auto* target = new ControlMenuTarget(delegate, control);
    target->addEntries(*hostMenu, menu);
    const bool shown = hostMenu->popup(static_cast<UCoord>(std::lround(x)),
                                       static_cast<UCoord>(std::lround(y))) == kResultOk;
    // Released only after popup returns, so the target lives through the whole display.
    target->release();
    hostMenu->release();
    return shown;
}

} // namespace iplug::vst3
