// The CLAP gui extension: the instance's editor embedded in the host's X11 window.
#pragma once

#include "framework/graphics/EmbeddedEditor.h"

#include "clap/ext/gui.h"
#include "clap/host.h"

#include <cstdint>

namespace iplug {

class ClapRunLoop;
class IEditorDelegate;

// One per instance, for embedded "x11" windows only: the calls mapped onto the instance's embedded editor.
// create builds the editor, set_parent embeds it in the host's window, show and hide open and close the
// window again, destroy closes everything. The window's
// frame timer and connection watch run on the host's timer-support and posix-fd-support. A scale change
// from the editor asks the host to resize (clap_host_gui request_resize); a broken display connection
// closes the editor and tells the host (closed). Every call: host's main thread.
class ClapGui {
public:
    // width, height: the editor's design size. host may be null; runLoop is null when the host offers no
    // timer support.
    ClapGui(IEditorDelegate& delegate, int width, int height, const clap_host* host, ClapRunLoop* runLoop);
    ~ClapGui();
    ClapGui(const ClapGui&) = delete;
    ClapGui& operator=(const ClapGui&) = delete;

    // The extension's record; its functions reach this object through the instance.
    static const clap_plugin_gui* Extension();

    bool IsApiSupported(const char* api, bool isFloating) const;
    // Refused, with a warning record, for another api or a floating window, a second create, and a host
    // without timer-support or posix-fd-support.
    bool Create(const char* api, bool isFloating);
    void Destroy();
    // The host display's scale factor, multiplying the editor's own scale; an open editor resizes and asks
    // the host. After create.
    bool SetScale(double scale);
    bool GetSize(std::uint32_t* width, std::uint32_t* height) const;
    bool GetResizeHints(clap_gui_resize_hints* hints) const;
    // The largest size in the design proportions, within the scale limits, that fits in the given one.
    bool AdjustSize(std::uint32_t* width, std::uint32_t* height) const;
    // The size as AdjustSize makes it.
    bool SetSize(std::uint32_t width, std::uint32_t height);
    // Opens the window in window's x11 id; refused before create and for a window that does not exist.
    bool SetParent(const clap_window* window);
    bool Show();
    bool Hide();

private:
    void onConnectionLost();

    igraphics::EmbeddedEditor mEditor;
    const clap_host* mHost;
    const clap_host_gui* mHostGui = nullptr;
    ClapRunLoop* mRunLoop;
    bool mCreated = false;
};

} // namespace iplug
