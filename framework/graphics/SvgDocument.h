// A parsed SVG document (librsvg) with its intrinsic size, drawn by the cairo back end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct _RsvgHandle RsvgHandle;

namespace iplug::igraphics {

class SvgDocument {
public:
    // Parses data with units "px" at 72 dots per inch; nullptr (and a warning record) when it fails.
    static std::shared_ptr<const SvgDocument> Parse(const unsigned char* data, std::size_t size,
                                                    const std::string& name);
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    RsvgHandle* Handle() const { return mHandle; }
    double Width() const { return mWidth; }
    double Height() const { return mHeight; }

private:
    SvgDocument(RsvgHandle* handle, double w, double h) : mHandle(handle), mWidth(w), mHeight(h) {}
    RsvgHandle* mHandle;
    double mWidth, mHeight;
};

} // namespace iplug::igraphics
