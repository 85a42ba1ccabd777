// vesk-snapshot: makes a Vesk, opens its editor on an offscreen graphics context and writes a PNG, so
// the editor can be looked at without a display.
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/PngWriter.h"
#include "host/PluginLog.h"
#include "plugin/EditorLayout.h"
#include "plugin/Vesk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns 2, the exit code for bad arguments, which main passes straight back; --help uses it too.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "vesk-snapshot: %s\n", why);
    std::fprintf(stderr,
                 "usage: vesk-snapshot [--scale S] [--set NAME=PLAIN ...] [--about] [--out FILE] "
                 "[--log FILE]\n"
                 "  --scale S        draw scale, 0.5 to 4 (default 1)\n"
                 "  --set NAME=PLAIN a parameter by its name, as a number or its display text\n"
                 "  --about          with the about box shown\n"
                 "  --out FILE       the PNG to write (default vesk-editor.png)\n"
                 "  --log FILE       where the plug-in's log lines are appended (\"-\": standard error;\n"
                 "                   default $XDG_STATE_HOME/vesk-host/plugin.log, else\n"
                 "                   ~/.local/state/vesk-host/plugin.log)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    float scale = 1.f;
    std::string out = "vesk-editor.png";
    bool about = false;
    std::string logPath;
    std::vector<std::pair<std::string, std::string>> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return usage(nullptr);
        if (a == "--about") {
            about = true;
            continue;
        }
        // Every option but --help and --about takes a value, so one at the end of the line is an
        // error.
        if (i + 1 >= argc) return usage(("missing value after " + a).c_str());
        const std::string v = argv[++i];
        if (a == "--scale") {
            char* end = nullptr;
            scale = std::strtof(v.c_str(), &end);
            // Rejects an empty number, trailing characters ("1.5x" leaves end on the x), NaN or
            // infinity, and values outside 0.5 to 4.
            if (end == v.c_str() || *end || !std::isfinite(scale) || scale < 0.5f || scale > 4.f)
                return usage("--scale takes a number from 0.5 to 4");
        } else if (a == "--set") {
            // Splits at the last '=', so "a=b=c" names "a=b" with value "c"; an empty name is
            // refused, an empty value is left to the parameter to judge.
            const std::size_t eq = v.rfind('=');
            if (eq == std::string::npos || eq == 0) return usage("--set takes NAME=PLAIN");
            settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--out") {
            out = v;
        } else if (a == "--log") {
            logPath = v;
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }

    // the plug-in logs to standard output: that goes to the log, the report to the original
    std::unique_ptr<veskhost::PluginLog> log;
    // Any exception while setting up the log ends the run with exit code 1 before a Vesk is made.
    try {
        log = std::make_unique<veskhost::PluginLog>(
            logPath.empty() ? veskhost::PluginLog::defaultDestination() : logPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk-snapshot: %s\n", e.what());
        return 1;
    }

    Vesk vesk{iplug::InstanceInfo{}};
    // Defaults come first so each --set overrides them; a later --set of one name wins over an
    // earlier one.
    vesk.OnParamReset(iplug::kReset);
    for (const auto& [name, text] : settings) {
        int idx = -1;
        // The first parameter whose name matches exactly.
        for (int p = 0; p < vesk.NParams() && idx < 0; ++p)
            if (name == vesk.GetParam(p)->GetName()) idx = p;
        double plain = 0.0;
        if (idx < 0) return usage(("no parameter named \"" + name + "\"").c_str());
        if (!vesk.GetParam(idx)->TryStringToValue(text.c_str(), plain))
            return usage(("\"" + text + "\" is no value of " + name).c_str());
        // The parsed plain value is normalized before being set, as from the user interface.
        vesk.SetParameterValue(idx, vesk.GetParam(idx)->ToNormalized(plain), iplug::kUI);
    }

    iplug::igraphics::EditorSession session(vesk, kEditorWidth, kEditorHeight);
    iplug::igraphics::IGraphics* ui = session.Open();
    // Only the scale changes: Width() and Height() stay the design size, while the PNG's pixels
    // grow with the scale.
    ui->Resize(ui->Width(), ui->Height(), scale, false);
    vesk.OnIdleTick();
    if (about) {
        // shown, and the clock moved past its fade
        if (auto* box =
                dynamic_cast<iplug::igraphics::IAboutBoxControl*>(ui->GetControlWithTag(kCtrlTagAbout))) {
            double now = 0.0;
            // The editor's clock reads now, so moving now past the fade time and animating once
            // leaves the box fully shown without waiting; without the tagged control the about box
            // is skipped.
            ui->SetClock([&now] { return now; });
            box->Show();
            now = box->GetFadeTimeMs() + 1.0;
            ui->Animate();
        }
    }
    // A path that cannot be written gives exit code 1.
    if (!iplug::igraphics::WritePng(*ui, out)) {
        std::fprintf(stderr, "vesk-snapshot: could not write %s\n", out.c_str());
        return 1;
    }
    // The report goes to the log's report stream, the only line the tests expect on standard
    // output.
    std::fprintf(log->report(), "wrote %s (%d x %d at scale %g)\n", out.c_str(), ui->Width(), ui->Height(),
                 static_cast<double>(scale));
    return 0;
}
