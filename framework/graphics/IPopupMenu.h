// A popup menu model: a title, entries with flags, separators and submenus, and the chosen entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IPopupMenu {
public:
    class Item {
    public:
        enum Flags {
            kNoFlags = 0,
            kDisabled = 1 << 0,
            kTitle = 1 << 1,
            kChecked = 1 << 2,
            kSeparator = 1 << 3
        };

        Item(std::string text, int flags = kNoFlags, std::unique_ptr<IPopupMenu> submenu = nullptr)
            : mText(std::move(text)), mFlags(flags), mSubmenu(std::move(submenu)) {}

        const std::string& GetText() const { return mText; }
        int GetFlags() const { return mFlags; }
        void SetFlags(int flags) { mFlags = flags; }
        bool GetEnabled() const { return !(mFlags & kDisabled); }
        bool GetIsTitle() const { return mFlags & kTitle; }
        bool GetIsSeparator() const { return mFlags & kSeparator; }
        bool GetChecked() const { return mFlags & kChecked; }
        // Titles, separators and disabled entries cannot be chosen; an entry with a submenu opens it.
        bool GetChoosable() const { return GetEnabled() && !GetIsTitle() && !GetIsSeparator() && !mSubmenu; }
        IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

    private:
        std::string mText;
        int mFlags;
        std::unique_ptr<IPopupMenu> mSubmenu;
    };

    explicit IPopupMenu(std::string title = "") : mTitle(std::move(title)) {}

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(std::string title) { mTitle = std::move(title); }

    Item* AddItem(std::string text, int flags = Item::kNoFlags);
    // The menu owns the submenu.
    Item* AddItem(std::string text, std::unique_ptr<IPopupMenu> submenu, int flags = Item::kNoFlags);
    Item* AddSeparator();
    // Changes the flags of entry idx; an index outside the menu is ignored.
    void SetItemFlags(int idx, int flags);

    int NItems() const { return static_cast<int>(mItems.size()); }
    // nullptr for an index outside 0..NItems()-1.
    Item* GetItem(int idx) const;
    void Clear();

    // The chosen entry's position in this menu; -1 when none.
    int GetChosenItemIdx() const { return mChosenIdx; }
    // Chooses entry idx when it can be chosen, else nothing: answers whether it was chosen.
    bool SetChosenItemIdx(int idx);

private:
    std::string mTitle;
    std::vector<std::unique_ptr<Item>> mItems;
    int mChosenIdx = -1;
};

} // namespace iplug::igraphics
