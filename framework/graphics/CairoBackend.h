// The drawing back end on cairo: antialiased paths, FreeType glyphs, librsvg images, at any scale.
#pragma once

#include "framework/graphics/IDrawBackend.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace iplug::igraphics {

// Draws onto a cairo image surface it holds a reference to (a PNG's, a test's, a window's image). A frame
// of part of the image is drawn unclipped onto a scratch image of the same size and format, and only its
// device pixels are copied: the pixels are those a drawing of the whole image gives. Editor thread.
class CairoBackend : public IDrawBackend {
public:
    // surface: an image surface.
    explicit CairoBackend(cairo_surface_t* surface);
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    float MeasureText(const IText& text, const char* str) override;
    // Records paint at scale, with this surface's font options, and answers the recording's ink.
    IRECT InkBounds(float scale, const std::function<void(IDrawBackend&)>& paint) override;

protected:
    void doBeginFrame(const IRECT& area, float scale) override;
    void doEndFrame() override;
    void doFillRect(const IColor& color, const IRECT& rect, float blend) override;
    void doDrawText(const IText& text, const char* str, const IRECT& rect, float blend) override;
    void doDrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2, float blend,
                   float thickness) override;
    void doDrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                          float blend, float thickness) override;
    void doDrawSVG(const ISVG& svg, const IRECT& rect, float blend) override;

private:
    // The context's transform and antialiasing for drawing at scale.
    void setUp(float scale);
    // Clears a box of device pixels.
    void clearPixels(double x, double y, double w, double h);
    void setColor(const IColor& color, float blend);
    void setFont(const IText& text);

    cairo_surface_t* mSurface;
    cairo_t* mCr = nullptr;
    cairo_surface_t* mScratch = nullptr;
    IRECT mFramePixels; // the device pixels a partial frame shows; empty otherwise
};

} // namespace iplug::igraphics
