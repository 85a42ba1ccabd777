/*
 * Connects the CLAP gui extension to one instance's embedded editor. The host calls a single
 * static table of functions shared by every instance. Each function finds the instance through
 * plugin_data and forwards to its ClapGui, or fails when the record or the gui is absent. ClapGui
 * checks each request (X11 only, never floating, one create at a time, a run loop with descriptor
 * support) and passes it on to the EmbeddedEditor. The editor reports its own resize wishes and a
 * lost display connection back through handlers set in the constructor. Create must precede
 * SetParent, and Destroy clears the created flag so Create can run again.
 */
#include "framework/clap/ClapGui.h"

#include "framework/clap/ClapRunLoop.h"
#include "framework/clap/IPlugCLAP.h"
#include "plog/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace iplug {

// --- the record's functions: each finds its instance's gui and forwards; a null record does nothing

struct ClapGuiCalls {
    // plugin_data holds the IPlugCLAP set in its constructor, and mGui is null for a plug-in
    // without a UI, so every call below fails or does nothing for such an instance.
    static ClapGui* gui(const clap_plugin* p) {
        auto* plug = p ? static_cast<IPlugCLAP*>(p->plugin_data) : nullptr;
        return plug ? plug->mGui.get() : nullptr;
    }
    static bool isApiSupported(const clap_plugin* p, const char* api, bool isFloating) {
        ClapGui* g = gui(p);
        return g && g->IsApiSupported(api, isFloating);
    }
    // Answers an embedded X11 window, the only kind Create accepts, whenever the instance has a
    // gui.
    static bool getPreferredApi(const clap_plugin* p, const char** api, bool* isFloating) {
        if (!gui(p) || !api || !isFloating) return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    }
    static bool create(const clap_plugin* p, const char* api, bool isFloating) {
        ClapGui* g = gui(p);
        return g && g->Create(api, isFloating);
    }
    static void destroy(const clap_plugin* p) {
        if (ClapGui* g = gui(p)) g->Destroy();
    }
    static bool setScale(const clap_plugin* p, double scale) {
        ClapGui* g = gui(p);
        return g && g->SetScale(scale);
    }
    static bool getSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
        ClapGui* g = gui(p);
        return g && g->GetSize(width, height);
    }
    // Resizing is offered to every instance with a gui; the limits come from getResizeHints and
    // adjustSize.
    static bool canResize(const clap_plugin* p) { return gui(p) != nullptr; }
    static bool getResizeHints(const clap_plugin* p, clap_gui_resize_hints* hints) {
        ClapGui* g = gui(p);
        return g && g->GetResizeHints(hints);
    }
    static bool adjustSize(const clap_plugin* p, std::uint32_t* width, std::uint32_t* height) {
        ClapGui* g = gui(p);
        return g && g->AdjustSize(width, height);
    }
    static bool setSize(const clap_plugin* p, std::uint32_t width, std::uint32_t height) {
        ClapGui* g = gui(p);
        return g && g->SetSize(width, height);
    }
    static bool setParent(const clap_plugin* p, const clap_window* window) {
        ClapGui* g = gui(p);
        return g && g->SetParent(window);
    }
    // floating windows only, which this gui never makes
    static bool setTransient(const clap_plugin*, const clap_window*) { return false; }
    static void suggestTitle(const clap_plugin*, const char*) {}
    static bool show(const clap_plugin* p) {
        ClapGui* g = gui(p);
        return g && g->Show();
    }
    static bool hide(const clap_plugin* p) {
        ClapGui* g = gui(p);
        return g && g->Hide();
    }

    // One table for all instances. Extension returns its address, and IPlugCLAP::getExtension
    // offers it only to an instance whose gui was made in init.
    static constexpr clap_plugin_gui table{
        isApiSupported, getPreferredApi, create,         destroy,    setScale,
        getSize,        canResize,       getResizeHints, adjustSize, setSize,
        setParent,      setTransient,    suggestTitle,   show,       hide};
};

const clap_plugin_gui* ClapGui::Extension() { return &ClapGuiCalls::table; }

ClapGui::ClapGui(IEditorDelegate& delegate, int width, int height, const clap_host* host,
                 ClapRunLoop* runLoop)
    : mEditor(delegate, width, height), mHost(host), mRunLoop(runLoop) {
    // The host's gui extension is kept only when both request_resize and closed exist, so the
    // handlers below can call them without further checks.
    if (mHost && mHost->get_extension) {
        mHostGui = static_cast<const clap_host_gui*>(mHost->get_extension(mHost, CLAP_EXT_GUI));
        if (mHostGui && (!mHostGui->request_resize || !mHostGui->closed)) mHostGui = nullptr;
    }
    // A resize the editor asks for goes to the host; without the host's gui extension the handler
    // answers false.
    mEditor.SetHostResizeHandler([this](int w, int h) {
        return mHostGui &&
               mHostGui->request_resize(mHost, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    });
    mEditor.SetLostHandler([this] { onConnectionLost(); });
}

// An instance torn down without a destroy call still closes its editor.
ClapGui::~ClapGui() { Destroy(); }

bool ClapGui::IsApiSupported(const char* api, bool isFloating) const {
    return !isFloating && api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool ClapGui::Create(const char* api, bool isFloating) {
    if (!IsApiSupported(api, isFloating)) {
        PLOGW << "CLAP gui: only embedded x11 windows; refused " << (isFloating ? "a floating " : "an ")
              << (api ? api : "unnamed") << " window";
        return false;
    }
    // mCreated, not the editor's own state, refuses a second create; Destroy clears it.
    if (mCreated) {
        PLOGW << "CLAP gui: create called while the editor exists; refused";
        return false;
    }
    // A run loop exists only with host timer support. Descriptor support is required as well, so
    // the editor's X connection can be watched.
    if (!mRunLoop || !mRunLoop->HasFdSupport()) {
        PLOGW << "CLAP gui: the host offers no " << (mRunLoop ? "posix-fd-support" : "timer-support")
              << "; the editor stays closed";
        return false;
    }
    mEditor.Create();
    mCreated = true;
    return true;
}

void ClapGui::Destroy() {
    mEditor.Close();
    mCreated = false;
}

// The host's scale is narrowed to float, and the call fails before create.
bool ClapGui::SetScale(double scale) {
    return mEditor.IsCreated() && mEditor.SetDisplayFactor(static_cast<float>(scale));
}

bool ClapGui::GetSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!width || !height) return false;
    const igraphics::EmbeddedEditor::Size s = mEditor.GetSize();
    *width = static_cast<std::uint32_t>(s.width);
    *height = static_cast<std::uint32_t>(s.height);
    return true;
}

bool ClapGui::GetResizeHints(clap_gui_resize_hints* hints) const {
    if (!hints) return false;
    // The aspect ratio is the design size itself; e.g. a 600x400 design lets the host resize while
    // keeping 600:400.
    const igraphics::EmbeddedEditor::Size design = mEditor.DesignSize();
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = static_cast<std::uint32_t>(design.width);
    hints->aspect_ratio_height = static_cast<std::uint32_t>(design.height);
    return true;
}

bool ClapGui::AdjustSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!width || !height) return false;
    // Fit picks the size, and both pointers are overwritten with it.
    const igraphics::EmbeddedEditor::Size s = mEditor.Fit(*width, *height);
    *width = static_cast<std::uint32_t>(s.width);
    *height = static_cast<std::uint32_t>(s.height);
    return true;
}

bool ClapGui::SetSize(std::uint32_t width, std::uint32_t height) {
    if (!mEditor.IsCreated()) return false;
    // Host sizes above INT32_MAX are clamped before the cast to int so they cannot turn negative;
    // e.g. 4294967295 becomes 2147483647.
    constexpr std::uint32_t kMax = INT32_MAX;
    mEditor.SetHostSize(static_cast<int>(std::min(width, kMax)), static_cast<int>(std::min(height, kMax)));
    return true;
}

bool ClapGui::SetParent(const clap_window* window) {
    // Both must hold: mCreated records the create call, and the editor reports whether it is still
    // open.
    if (!mCreated || !mEditor.IsCreated()) {
        PLOGW << "CLAP gui: set_parent called before create; refused";
        return false;
    }
    // The id is narrowed to 32 bits for Embed, so a larger value is refused rather than truncated.
    if (!window || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 ||
        window->x11 > UINT32_MAX) {
        PLOGW << "CLAP gui: set_parent with a window that is not an x11 window; refused";
        return false;
    }
    // mRunLoop is non-null here, because Create refused without it and this call is refused before
    // Create.
    return mEditor.Embed(static_cast<std::uint32_t>(window->x11), *mRunLoop);
}

void ClapGui::onConnectionLost() {
    PLOGW << "CLAP gui: the display connection broke; the editor is closed";
    // was_destroyed is false, since the ClapGui object remains and the host need not call destroy
    // to acknowledge it.
    if (mHostGui) mHostGui->closed(mHost, false);
}

// hidden: the window comes back in the same parent
bool ClapGui::Show() { return mEditor.Show(); }

// The window goes, with its frame timer and connection; the editor stays open for the next show.
bool ClapGui::Hide() {
    // Fails before create. Show leaves that decision to the editor.
    if (!mEditor.IsCreated()) return false;
    mEditor.Hide();
    return true;
}

} // namespace iplug
