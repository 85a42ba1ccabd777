// A text record: font, size, colours, angle and alignment of a text the editor draws.
#pragma once

#include "framework/graphics/IColor.h"

#include <cstring>

namespace iplug::igraphics {

enum class EAlign { Near = 0, Center = 1, Far = 2 };
enum class EVAlign { Top = 0, Middle = 1, Bottom = 2 };

// Font id the default text record names.
inline constexpr const char* kDefaultFont = "Roboto-Regular";
inline constexpr float kDefaultTextSize = 14.f;

struct IText {
    static constexpr int kMaxFontName = 64; // 63 characters and the terminating zero

    // Starts zero-filled, and SetFont copies at most 63 characters, so the name always ends with a
    // zero.
    char mFont[kMaxFontName] = {};
    float mSize = kDefaultTextSize;
    IColor mFGColor = COLOR_BLACK;
    IColor mTextEntryBGColor = COLOR_WHITE;
    IColor mTextEntryFGColor = COLOR_BLACK;
    float mAngle = 0.f; // degrees
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;

    IText() { SetFont(kDefaultFont); }
    IText(float size, const IColor& color, const char* font = kDefaultFont, EAlign align = EAlign::Center,
          EVAlign valign = EVAlign::Middle, float angle = 0.f, const IColor& entryBG = COLOR_WHITE,
          const IColor& entryFG = COLOR_BLACK)
        : mSize(size),
          mFGColor(color),
          mTextEntryBGColor(entryBG),
          mTextEntryFGColor(entryFG),
          mAngle(angle),
          mAlign(align),
          mVAlign(valign) {
        // mFont is set here rather than in the initializer list because it is a fixed array that
        // SetFont fills.
        SetFont(font);
    }

    // Keeps at most 63 characters.
    void SetFont(const char* font) {
        // Zeroing first supplies the terminator that strncpy omits for names of 63 or more
        // characters; a null font leaves the name empty.
        std::memset(mFont, 0, sizeof mFont);
        if (font) std::strncpy(mFont, font, kMaxFontName - 1);
    }
    // Each With* method changes a copy and returns it, so one shared record can be varied per use
    // without altering it.
    IText WithAlign(EAlign a) const {
        IText t = *this;
        t.mAlign = a;
        return t;
    }
    IText WithVAlign(EVAlign v) const {
        IText t = *this;
        t.mVAlign = v;
        return t;
    }
    IText WithFGColor(const IColor& c) const {
        IText t = *this;
        t.mFGColor = c;
        return t;
    }

    bool operator==(const IText& o) const {
        // Font names are compared by content, not by buffer address; sizes, angles and colours
        // must match exactly.
        return std::strcmp(mFont, o.mFont) == 0 && mSize == o.mSize && mFGColor == o.mFGColor &&
               mTextEntryBGColor == o.mTextEntryBGColor && mTextEntryFGColor == o.mTextEntryFGColor &&
               mAngle == o.mAngle && mAlign == o.mAlign && mVAlign == o.mVAlign;
    }
};

} // namespace iplug::igraphics
