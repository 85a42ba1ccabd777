/*
 * Wraps an editor session and its X window so a host can be told the editor's pixel size before,
 * during and after opening. Create builds the context and applies any scale asked for early; Embed
 * and Show open the window over it, and Hide and Close take it away, the window always going
 * before the context. Resizes run both ways: SetScale with askHost goes through the host-resize
 * handler, a refusal schedules a revert to mHostScale on the run loop, and SetHostSize fits the
 * editor to the host's size. mHostScale tracks the pixel scale the host's window last took.
 */
#include "framework/graphics/EmbeddedEditor.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

namespace {

float limited(float scale) { return std::clamp(scale, IGraphics::kMinScale, IGraphics::kMaxScale); }

EmbeddedEditor::Size scaled(int width, int height, float scale) {
    return {IGraphics::PixelSize(width, scale), IGraphics::PixelSize(height, scale)};
}

} // namespace

EmbeddedEditor::EmbeddedEditor(IEditorDelegate& delegate, int width, int height)
    : mSession(delegate, std::max(1, width), std::max(1, height)) {}

// Close drops the window first, so it never outlives the context it draws.
EmbeddedEditor::~EmbeddedEditor() { Close(); }

IGraphics* EmbeddedEditor::Create() {
    // An existing context is returned as is, and a pending opening scale is left for a later
    // opening.
    if (IGraphics* ui = mSession.Get()) return ui;
    IGraphics* ui = mSession.Open();
    if (mOpeningScale) ui->Resize(ui->Width(), ui->Height(), *mOpeningScale, false);
    mOpeningScale.reset();
    ui->SetScreenScale(mDisplayFactor, false);
    // the host was told this size before the editor existed
    mHostScale = ui->GetTotalScale();
    return ui;
}

bool EmbeddedEditor::Embed(std::uint32_t parent, HostRunLoop& runLoop) {
    // Hiding first drops any window already shown and stops a pending revert.
    Hide();
    Create();
    mParent = parent;
    mRunLoop = &runLoop;
    // On failure the parent and run loop are cleared, so a later Show returns false instead of
    // retrying.
    if (openWindow()) return true;
    mParent = 0;
    mRunLoop = nullptr;
    return false;
}

bool EmbeddedEditor::openWindow() {
    IGraphics* ui = mSession.Get();
    mWindow = XcbWindow::Open(*ui, *mRunLoop, mParent);
    if (!mWindow) return false;
    // A host that accepts cancels any pending revert and records the new pixel scale; a refusal
    // schedules one.
    mWindow->SetHostResizeHandler([this](int width, int height) {
        if (mHostResize && mHostResize(width, height)) {
            stopRevert();
            if (const IGraphics* shown = mSession.Get()) mHostScale = shown->GetTotalScale();
            return true;
        }
        onHostRefused();
        return false;
    });
    mWindow->SetLostHandler([this] { onLost(); });
    // the editor changed its scale while it had no window (a state restore while hidden)
    if (ui->GetTotalScale() != mHostScale) mWindow->OnContextResize(true);
    return true;
}

void EmbeddedEditor::onHostRefused() {
    // At most one revert is pending at a time, and none can be scheduled without a run loop.
    if (!mRunLoop || mRevertTimer) return;
    // not inside the resize that asked: at the run loop's next turn
    mRevertTimer = mRunLoop->StartTimer(XcbWindow::kFrameIntervalMs, [this] {
        EmbeddedEditor* self = this; // the timer's callable goes with its timer
        self->stopRevert();
        if (IGraphics* ui = self->mSession.Get())
            ui->ResizeFromHost(ui->Width(), ui->Height(), self->mHostScale / self->mDisplayFactor);
    });
}

void EmbeddedEditor::stopRevert() {
    // A timer id of 0 means no timer.
    if (mRevertTimer && mRunLoop) mRunLoop->StopTimer(mRevertTimer);
    mRevertTimer = 0;
}

void EmbeddedEditor::onLost() {
    Close();
    // the handler may set another one
    const std::function<void()> lost = mLost;
    if (lost) lost();
}

void EmbeddedEditor::Hide() {
    stopRevert();
    mWindow.reset();
}

bool EmbeddedEditor::Show() {
    if (mWindow) return true;
    // Needs the parent and run loop of the last Embed and a living context; after Close all three
    // are gone.
    return mParent && mRunLoop && mSession.Get() && openWindow();
}

void EmbeddedEditor::Close() {
    // the window lets go of the context before the session deletes it
    Hide();
    mSession.Close();
    mParent = 0;
    mRunLoop = nullptr;
}

EmbeddedEditor::Size EmbeddedEditor::GetSize() const {
    if (const IGraphics* ui = mSession.Get()) return scaled(ui->Width(), ui->Height(), ui->GetTotalScale());
    int width = 0, height = 0;
    float scale = 1.f;
    mSession.NextShape(width, height, scale);
    // Before opening, a scale asked through SetScale overrides the session's next scale;
    // pixelScale then clamps it and applies the display factor.
    return scaled(width, height, pixelScale(mOpeningScale.value_or(scale)));
}

EmbeddedEditor::Size EmbeddedEditor::DesignSize() const {
    if (const IGraphics* ui = mSession.Get()) return {ui->Width(), ui->Height()};
    return {mSession.Width(), mSession.Height()};
}

EmbeddedEditor::Size EmbeddedEditor::SizeAt(float scale) const {
    const Size design = DesignSize();
    return scaled(design.width, design.height, pixelScale(scale));
}

float EmbeddedEditor::pixelScale(float scale) const {
    return IGraphics::TotalScale(limited(scale), mDisplayFactor);
}

float EmbeddedEditor::FittingScale(double width, double height) const {
    const Size design = DesignSize();
    // With design 400x300, a width of 800 and a height of 450 give min(2, 1.5) = 1.5, and 0.75 at
    // display factor 2, before the clamp.
    const double asked = std::min(width / design.width, height / design.height) / mDisplayFactor;
    // A NaN width or height gives the minimum scale.
    return std::isnan(asked) ? IGraphics::kMinScale : limited(static_cast<float>(asked));
}

void EmbeddedEditor::SetScale(float scale, bool askHost) {
    // Non-finite and non-positive scales are ignored altogether.
    if (!std::isfinite(scale) || scale <= 0.f) return;
    IGraphics* ui = mSession.Get();
    if (!ui) {
        mOpeningScale = limited(scale);
        return;
    }
    ui->Resize(ui->Width(), ui->Height(), scale, askHost);
    // When the host is asked, the host-resize handler records mHostScale once the host agrees;
    // otherwise the host is taken to match at once.
    if (!askHost) mHostScale = ui->GetTotalScale();
}

bool EmbeddedEditor::SetDisplayFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.f) return false;
    mDisplayFactor = factor;
    // Passing true makes the open editor ask the host for its new pixel size.
    if (IGraphics* ui = mSession.Get()) ui->SetScreenScale(factor, true);
    return true;
}

void EmbeddedEditor::SetHostSize(int width, int height) {
    IGraphics* ui = mSession.Get();
    if (!ui) return;
    // A size equal to the current one leaves the editor's scale untouched, so rounding cannot
    // drift it.
    if (!(GetSize() == Size{width, height}))
        ui->ResizeFromHost(ui->Width(), ui->Height(), FittingScale(width, height));
    mHostScale = ui->GetTotalScale();
}

} // namespace iplug::igraphics
