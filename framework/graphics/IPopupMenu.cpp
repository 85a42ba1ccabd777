/*
 * Builds a menu's entry list and tracks the chosen entry. Entries live on the heap, so an Item
 * pointer returned by AddItem stays valid as more entries are added, until Clear destroys them.
 */
#include "framework/graphics/IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenu::Item* IPopupMenu::AddItem(std::string text, int flags) {
    mItems.push_back(std::make_unique<Item>(std::move(text), flags));
    return mItems.back().get();
}

IPopupMenu::Item* IPopupMenu::AddItem(std::string text, std::unique_ptr<IPopupMenu> submenu, int flags) {
    mItems.push_back(std::make_unique<Item>(std::move(text), flags, std::move(submenu)));
    return mItems.back().get();
}

// A separator is an entry with empty text and only the kSeparator flag, so it can never be chosen.
IPopupMenu::Item* IPopupMenu::AddSeparator() { return AddItem("", Item::kSeparator); }

void IPopupMenu::SetItemFlags(int idx, int flags) {
    if (Item* item = GetItem(idx)) item->SetFlags(flags);
}

IPopupMenu::Item* IPopupMenu::GetItem(int idx) const {
    return idx >= 0 && idx < NItems() ? mItems[static_cast<std::size_t>(idx)].get() : nullptr;
}

void IPopupMenu::Clear() {
    mItems.clear();
    mChosenIdx = -1;
}

bool IPopupMenu::SetChosenItemIdx(int idx) {
    const Item* item = GetItem(idx);
    // An out-of-range index or an unchoosable entry resets the choice to -1 instead of keeping the
    // previous one.
    mChosenIdx = item && item->GetChoosable() ? idx : -1;
    return mChosenIdx >= 0;
}

} // namespace iplug::igraphics
