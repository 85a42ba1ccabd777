/*
 * Loads embedded font resources into FreeType faces wrapped as cairo faces and maps them by id
 * under a mutex. Face looks ids up and falls back to the default font. Faces are never freed, so
 * pointers from Face stay valid for the process.
 */
#include "framework/graphics/FontRegistry.h"

#include "framework/graphics/IText.h"
#include "framework/graphics/Resources.h"
#include "plog/Log.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace iplug::igraphics {

FontRegistry& FontRegistry::Instance() {
    // kept until the process ends: the cairo faces refer to the FreeType faces
    static FontRegistry* registry = new FontRegistry;
    return *registry;
}

bool FontRegistry::Load(const char* id, const char* resourceName) {
    if (!id || !resourceName) return false;
    std::lock_guard lock(mMutex);
    // A repeated id reports success and keeps the first font.
    if (mFaces.count(id)) return true;
    const EmbeddedResource* res = FindEmbeddedResource(resourceName);
    if (!res) {
        PLOGW << "font " << id << ": no resource named " << resourceName;
        return false;
    }
    // One FreeType library is made on the first load; if it fails it stays nullptr and every later
    // load fails.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    FT_Face face = nullptr;
    // FreeType reads straight from the resource's bytes, so they must stay in place as long as the
    // face does.
    if (!library || FT_New_Memory_Face(library, res->data, static_cast<FT_Long>(res->size), 0, &face) != 0) {
        PLOGW << "font " << id << ": " << resourceName << " is not a font FreeType can read";
        return false;
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) {
        PLOGW << "font " << id << ": cairo refused " << resourceName;
        // On failure both faces are released; on success neither ever is.
        cairo_font_face_destroy(cf);
        FT_Done_Face(face);
        return false;
    }
    mFaces.emplace(id, cf);
    return true;
}

cairo_font_face_t* FontRegistry::Face(const char* id) {
    std::lock_guard lock(mMutex);
    // A null id is looked up as the empty string.
    if (auto it = mFaces.find(id ? id : ""); it != mFaces.end()) return it->second;
    if (auto it = mFaces.find(kDefaultFont); it != mFaces.end()) return it->second;
    return nullptr;
}

} // namespace iplug::igraphics
