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
    static ClapGui* gui(const clap_plugin* p) {
        auto* plug = p ? static_cast<IPlugCLAP*>(p->plugin_data) : nullptr;
        return plug ? plug->mGui.get() : nullptr;
    }
    static bool isApiSupported(const clap_plugin* p, const char* api, bool isFloating) {
        ClapGui* g = gui(p);
        return g && g->IsApiSupported(api, isFloating);
    }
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

    static constexpr clap_plugin_gui table{
        isApiSupported, getPreferredApi, create,         destroy,    setScale,
        getSize,        canResize,       getResizeHints, adjustSize, setSize,
        setParent,      setTransient,    suggestTitle,   show,       hide};
};

const clap_plugin_gui* ClapGui::Extension() { return &ClapGuiCalls::table; }

ClapGui::ClapGui(IEditorDelegate& delegate, int width, int height, const clap_host* host,
                 ClapRunLoop* runLoop)
    : mSession(delegate, width, height), mWidth(width), mHeight(height), mHost(host), mRunLoop(runLoop) {
    if (mHost && mHost->get_extension) {
        mHostGui = static_cast<const clap_host_gui*>(mHost->get_extension(mHost, CLAP_EXT_GUI));
        if (mHostGui && (!mHostGui->request_resize || !mHostGui->closed)) mHostGui = nullptr;
    }
}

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
    if (mCreated) {
        PLOGW << "CLAP gui: create called while the editor exists; refused";
        return false;
    }
    if (!mRunLoop || !mRunLoop->HasFdSupport()) {
        PLOGW << "CLAP gui: the host offers no " << (mRunLoop ? "posix-fd-support" : "timer-support")
              << "; the editor stays closed";
        return false;
    }
    mSession.Open();
    mCreated = true;
    return true;
}

void ClapGui::Destroy() {
    // the window lets go of the context before the session deletes it
    mWindow.reset();
    mSession.Close();
    mCreated = false;
    mParent = 0;
}

void ClapGui::designSize(int& width, int& height) const {
    const igraphics::IGraphics* ui = mSession.Get();
    width = ui ? ui->Width() : mWidth;
    height = ui ? ui->Height() : mHeight;
}

float ClapGui::fittingScale(std::uint32_t width, std::uint32_t height) const {
    int w = 0, h = 0;
    designSize(w, h);
    const float asked = std::min(static_cast<float>(width) / static_cast<float>(w),
                                 static_cast<float>(height) / static_cast<float>(h));
    return std::clamp(asked, igraphics::IGraphics::kMinScale, igraphics::IGraphics::kMaxScale);
}

bool ClapGui::SetScale(double scale) {
    igraphics::IGraphics* ui = mSession.Get();
    if (!ui || !std::isfinite(scale) || scale <= 0.0) return false;
    const double own = ui->GetDrawScale() / mHostScale;
    mHostScale = scale;
    ui->Resize(ui->Width(), ui->Height(), static_cast<float>(own * scale), false);
    return true;
}

bool ClapGui::GetSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!width || !height) return false;
    int w = 0, h = 0;
    designSize(w, h);
    const igraphics::IGraphics* ui = mSession.Get();
    const float scale = ui ? ui->GetDrawScale() : mSession.SavedScale();
    *width = static_cast<std::uint32_t>(std::lround(static_cast<float>(w) * scale));
    *height = static_cast<std::uint32_t>(std::lround(static_cast<float>(h) * scale));
    return true;
}

bool ClapGui::GetResizeHints(clap_gui_resize_hints* hints) const {
    if (!hints) return false;
    int w = 0, h = 0;
    designSize(w, h);
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = static_cast<std::uint32_t>(w);
    hints->aspect_ratio_height = static_cast<std::uint32_t>(h);
    return true;
}

bool ClapGui::AdjustSize(std::uint32_t* width, std::uint32_t* height) const {
    if (!width || !height) return false;
    int w = 0, h = 0;
    designSize(w, h);
    const float scale = fittingScale(*width, *height);
    *width = static_cast<std::uint32_t>(std::lround(static_cast<float>(w) * scale));
    *height = static_cast<std::uint32_t>(std::lround(static_cast<float>(h) * scale));
    return true;
}

bool ClapGui::SetSize(std::uint32_t width, std::uint32_t height) {
    igraphics::IGraphics* ui = mSession.Get();
    if (!ui) return false;
    ui->Resize(ui->Width(), ui->Height(), fittingScale(width, height), false);
    return true;
}

bool ClapGui::SetParent(const clap_window* window) {
    if (!mCreated || !mSession.Get()) {
        PLOGW << "CLAP gui: set_parent called before create; refused";
        return false;
    }
    if (!window || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 ||
        window->x11 > UINT32_MAX) {
        PLOGW << "CLAP gui: set_parent with a window that is not an x11 window; refused";
        return false;
    }
    mWindow.reset();
    mParent = static_cast<std::uint32_t>(window->x11);
    if (openWindow()) return true;
    mParent = 0;
    return false;
}

bool ClapGui::openWindow() {
    mWindow = igraphics::XcbWindow::Open(*mSession.Get(), *mRunLoop, mParent);
    if (!mWindow) return false;
    mWindow->SetHostResizeHandler([this](int width, int height) {
        return mHostGui && mHostGui->request_resize(mHost, static_cast<std::uint32_t>(width),
                                                    static_cast<std::uint32_t>(height));
    });
    mWindow->SetLostHandler([this] { onConnectionLost(); });
    return true;
}

void ClapGui::onConnectionLost() {
    PLOGW << "CLAP gui: the display connection broke; the editor is closed";
    mWindow.reset();
    mSession.Close();
    mParent = 0;
    if (mHostGui) mHostGui->closed(mHost, false);
}

bool ClapGui::Show() {
    if (mWindow) return true;
    // hidden: the window comes back in the same parent
    return mParent && mSession.Get() && openWindow();
}

// The window goes, with its frame timer and connection; the editor stays open for the next show.
bool ClapGui::Hide() {
    if (!mSession.Get()) return false;
    mWindow.reset();
    return true;
}

} // namespace iplug
