// Opens and closes an instance's editor the way its window does, and keeps the size and scale of the
// last closing for the next opening.
#pragma once

#include "framework/graphics/IGraphics.h"

#include <memory>

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

// One per plug-in instance, on the editor thread.
class EditorSession {
public:
    // width and height: the design size of a context when the delegate's make-graphics callable
    // gives none.
    EditorSession(IEditorDelegate& delegate, int width, int height);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // The make-graphics callable, then the size and scale saved at the last closing, then OpenUI, then
    // the layout callable. An editor already open is closed first. Returns the new context.
    IGraphics* Open();
    // Saves the context's size and scale, CloseUI, and deletes the context.
    void Close();
    IGraphics* Get() const { return mGraphics.get(); }
    // The scale saved at the last closing, 1 before any.
    float SavedScale() const { return mHasSaved ? mSavedScale : 1.f; }
    // The design size and scale the next Open gives: the last closing's, else the design size at the
    // delegate's next editor scale.
    void NextShape(int& width, int& height, float& scale) const;
    // The design size of a context the make-graphics callable does not make.
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    IEditorDelegate& mDelegate;
    int mWidth, mHeight;
    bool mHasSaved = false;
    int mSavedWidth = 0, mSavedHeight = 0;
    float mSavedScale = 1.f;
    std::unique_ptr<IGraphics> mGraphics;
};

} // namespace iplug::igraphics
