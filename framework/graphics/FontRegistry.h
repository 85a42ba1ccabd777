// The fonts loaded from embedded resources, kept for the module's life and shared by every editor.
#pragma once

#include <map>
#include <mutex>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug::igraphics {

class FontRegistry {
public:
    static FontRegistry& Instance();

    // Loads the embedded resource resourceName as font id; true when the font is usable. Loading an id
    // again keeps the first font. A missing resource or a file FreeType cannot read is a warning.
    bool Load(const char* id, const char* resourceName);
    // The cairo face of font id, or of the default font when id was never loaded, or nullptr when
    // neither is. The face lives as long as the module.
    cairo_font_face_t* Face(const char* id);

private:
    FontRegistry() = default;
    std::mutex mMutex;
    std::map<std::string, cairo_font_face_t*, std::less<>> mFaces;
};

} // namespace iplug::igraphics
