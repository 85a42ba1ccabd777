/*
 * Opens and closes one editor for a delegate. Open builds the graphics from the delegate's factory
 * or a default IGraphics, then runs OpenUI and the layout. Close saves the window's size and scale
 * before CloseUI, so a later Open and NextShape reuse that shape.
 */
#include "framework/graphics/EditorSession.h"

#include "framework/core/IEditorDelegate.h"

namespace iplug::igraphics {

EditorSession::EditorSession(IEditorDelegate& delegate, int width, int height)
    : mDelegate(delegate), mWidth(width), mHeight(height) {}

EditorSession::~EditorSession() { Close(); }

IGraphics* EditorSession::Open() {
    // Closing first saves the shape of any editor already open.
    Close();
    IGraphics* made = mDelegate.mMakeGraphicsFunc ? mDelegate.mMakeGraphicsFunc() : nullptr;
    // Without a factory, or when it gives null, a default IGraphics at scale 1 is made.
    mGraphics.reset(made ? made : new IGraphics(mWidth, mHeight, 1.f, &mDelegate));
    if (!mGraphics->GetDelegate()) mGraphics->SetDelegate(&mDelegate);
    // The last closed shape is restored before OpenUI and the layout run.
    if (mHasSaved) mGraphics->Resize(mSavedWidth, mSavedHeight, mSavedScale, false);
    mDelegate.OpenUI(mGraphics.get());
    if (mDelegate.mLayoutFunc) mDelegate.mLayoutFunc(mGraphics.get());
    return mGraphics.get();
}

void EditorSession::NextShape(int& width, int& height, float& scale) const {
    width = mHasSaved ? mSavedWidth : mWidth;
    height = mHasSaved ? mSavedHeight : mHeight;
    // Before the first close, the scale comes from the delegate.
    scale = mHasSaved ? mSavedScale : mDelegate.NextEditorScale();
}

void EditorSession::Close() {
    if (!mGraphics) return;
    // The shape is recorded before CloseUI and before the graphics is destroyed.
    mHasSaved = true;
    mSavedWidth = mGraphics->Width();
    mSavedHeight = mGraphics->Height();
    mSavedScale = mGraphics->GetDrawScale();
    mDelegate.CloseUI();
    mGraphics.reset();
}

} // namespace iplug::igraphics
