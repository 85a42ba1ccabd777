/*
 * Builds the editor's canvas in one pass on a fresh graphics context. Every parameter control is
 * wrapped in ControlDecorator and attached through attachDecorated; knobs share one argument set
 * through attachKnob. Positions come from a grid: the logo square is H wide, and four columns fill
 * the rest. The about box is attached hidden, with lambdas that copy its text style and logo and
 * keep the plug pointer; the info button shows it by looking up its tag. After attaching, the
 * function reads the current mix mode and order so the visible controls match the state.
 */
#include "plugin/EditorLayout.h"

#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IPanelControl.h"
#include "framework/graphics/ISVGControl.h"
#include "framework/graphics/ITextControl.h"
#include "framework/graphics/IURLControl.h"
#include "framework/graphics/IVButtonControl.h"
#include "framework/graphics/IVSliderControl.h"
#include "framework/graphics/IVSwitchControl.h"
#include "plimo/ArcKnob.h"
#include "plimo/BuildInfo.h"
#include "plimo/BuildLine.h"
#include "plimo/EditorStyle.h"
#include "plimo/EditorTooltips.h"
#include "plimo/UIResizeNotifier.h"
#include "plimo/midi_cc/ControlDecorator.h"
#include "plugin/Vesk.h"
#include "plugin/VeskIdentity.h"

#include <cctype>

using namespace iplug::igraphics;
using plimo::midi_cc::ControlDecorator;

namespace {

// The order slider's label: a blank, Greek capital delta, superscript n.
constexpr const char* kOrderLabel = " \xCE\x94\xE2\x81\xBF";

std::string upper(std::string s) {
    // The cast to unsigned char keeps negative char values out of std::toupper.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string productLine(const Vesk& plug) {
    // This is the plugin name in capitals, then " v", the version and the API string.
    return upper(plug.GetPluginName()) + " v" + plug.GetPluginVersionStr() + " " + Vesk::GetAPIStr();
}

// The maker's web domain in capitals: the address without its scheme and path.
std::string makerLabel() {
    std::string domain = VeskIdentity::kUrl;
    // Without "://" the string is kept whole, and without a following '/' the substr runs to the
    // end.
    if (const std::size_t scheme = domain.find("://"); scheme != std::string::npos)
        domain.erase(0, scheme + 3);
    return upper(domain.substr(0, domain.find('/')));
}

// The about box's children: logo, link, product, platform and build lines, the host summary row.
IContainerBase::AttachFunc buildAboutBox(const IText& rowText, const ISVG& logo, const Vesk* plug,
                                         const std::string& hostSummary) {
    // The lambda stores copies of the text, logo and summary; the plug pointer is not owned.
    return [rowText, logo, plug, hostSummary](IContainerBase* box, const IRECT& r) {
        // The logo sits at the left as a square, as wide as the box is high.
        box->AddChildControl(std::make_unique<ISVGControl>(IRECT(r.L, r.T, r.L + r.H(), r.B), logo));
        // The empty rectangles are placed later by layoutAboutBox.
        box->AddChildControl(std::make_unique<IURLControl>(IRECT(), makerLabel(), VeskIdentity::kUrl, rowText,
                                                           COLOR_TRANSPARENT, IColor(255, 255, 255, 255),
                                                           IColor(255, 0, 0, 255)));
        const std::string lines[] = {productLine(*plug), std::string("Linux ") + PLUG_ARCHS + " release",
                                     plimo::buildLine()};
        for (const std::string& line : lines)
            box->AddChildControl(std::make_unique<ITextControl>(IRECT(), line, rowText, COLOR_TRANSPARENT));
        // The tag lets the summary row be found later and rewritten.
        box->AddChildControl(std::make_unique<ITextControl>(IRECT(), hostSummary, rowText, COLOR_TRANSPARENT),
                             kCtrlTagHostSummary);
        box->Hide(true);
    };
}

// Places the children and asks for an editor refresh.
IContainerBase::ResizeFunc layoutAboutBox(const IText& rowText, Vesk* plug) {
    return [rowText, plug](IContainerBase* box, const IRECT& r) {
        plug->requestUIRefresh();
        // n counts the text rows, meaning every child but the logo; with link, three lines and
        // summary that is 5.
        const int n = box->NChildren() - 1;
        // The half height of the text block gives each row 1.2 times the font size. Example: size
        // 14 and n = 5 give 42, so the block is 84 high, centred.
        const float half = static_cast<float>(n * 1.2 * 0.5 * rowText.mSize);
        const float cy = (r.T + r.B) * 0.5f;
        const IRECT rows(r.L + 170.f, cy - half, r.R - 170.f, cy + half);
        for (int i = 0; i < box->NChildren(); ++i) {
            IRECT cr;
            if (i == 0) {
                // Child 0 is the logo, inset 23 from the top, left and bottom.
                cr = IRECT(r.L + 23.f, r.T + 23.f, r.L + (r.B - r.T) + 7.f, r.B - 23.f);
            } else {
                // Example: 84 / 5 gives each row 16.8 high.
                const float h = (rows.B - rows.T) / static_cast<float>(n);
                const float t = rows.T + static_cast<float>(i - 1) * h;
                cr = IRECT(rows.L, t, rows.R, t + h);
            }
            box->GetChild(i)->SetTargetAndDrawRECTs(cr);
        }
    };
}

// Attaches T wrapped in ControlDecorator, untagged, in the given group. It returns the control as
// T* so the caller can keep configuring it.
template <class T, class... Args>
T* attachDecorated(IGraphics* ui, const std::string& group, Args&&... args) {
    return static_cast<T*>(
        ui->AttachControl(std::make_unique<ControlDecorator<T>>(std::forward<Args>(args)...), kNoTag, group));
}

plimo::ArcKnob* attachKnob(IGraphics* ui, const IRECT& r, int param, const char* label, const IVStyle& style,
                           float anchorT, float endT, const std::string& group = "") {
    // Every knob passes the same trailing arguments; only rectangle, parameter, label, style, the
    // two label offsets and the group vary.
    return attachDecorated<plimo::ArcKnob>(ui, group, r, param, label, style, anchorT, endT, 2.f, -135.f,
                                           135.f, -135.f, 1.f, 4.0);
}

} // namespace

void buildEditorLayout(Vesk* plug, IGraphics* ui) {
    // All the geometry below is derived from the canvas size, so the layout follows Width and
    // Height.
    const float W = static_cast<float>(ui->Width()), H = static_cast<float>(ui->Height());

    ui->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    ui->LoadFont(plimo::kEditorFont, plimo::kEditorFont);

    ui->AttachCornerResizer(std::make_unique<ICornerResizerControl>(
                                IRECT(W - 29, H - 29, W - 1, H - 1), 30.f, IColor(10, 0, 0, 0),
                                IColor(255, 240, 240, 240), IColor(255, 255, 255, 255)),
                            EUIResizerMode::Scale, false);
    // Inserting at the front of the control list makes the panel draw first, beneath every other
    // control.
    ui->InsertControlAtFront(std::make_unique<IPanelControl>(IRECT(0, 0, W, H), plimo::kBackgroundColor));
    ui->EnableMouseOver(true);
    ui->SetSingleUnionRedraw(true);
    ui->EnableTooltips(true);
    ui->SetAllControlsDirty();

    // This 2×2 control only reports resizes; it passes the new scale to the plug's uiScale.
    ui->AttachControl(std::make_unique<plimo::UIResizeNotifier>(
        IRECT(0, 0, 2, 2), [plug](int, int, float scale, bool) { plug->uiScale.store(scale); }));

    const plimo::EditorStyles s = plimo::makeEditorStyles();
    const ISVG logoFilled = ui->LoadSVG("vesk_logo_filled.svg");
    const ISVG logo = ui->LoadSVG("vesk_logo.svg");

    // geometry
    const float bandT = 22.f, bandB = H - 22.f;
    // The space right of the logo, less 35, splits into four columns of width c starting at X0,
    // and kw is a knob's width inside its margins. Example: W = 800, H = 300 gives c = 116.25, X0
    // = 320, kw = 102.25.
    const float c = (W - H - 35.f) / 4.f, X0 = H + 20.f, kw = c - 14.f;
    auto knobRect = [&](int col) {
        return IRECT(X0 + col * c + 7.f, bandT, X0 + (col + 1) * c - 7.f, bandB);
    };
    // The switch is half a knob wide, centred, and 15 high just below the knob.
    auto switchUnder = [&](const IRECT& k) { return IRECT(k.L + kw / 4.f, k.B, k.R - kw / 4.f, k.B + 15.f); };
    // The filter area runs from the middle of column 1 to three quarters into column 2, and V is a
    // quarter of it. With the numbers above: U ≈ 514.4, R ≈ 652.7, V ≈ 34.6.
    const float U = X0 + 1.5f * c + 20.f, R = X0 + 2.75f * c + 13.f, V = (R - U) / 4.f;
    // Three rows share the height between y = 37 and 22 above the bottom.
    const float S = (H - 22.f - 37.f) / 3.f;
    const float halfBand = (bandB - bandT) / 2.f;

    ui->AttachControl(std::make_unique<ISVGControl>(IRECT(23, 23, H - 23, H - 23), logoFilled));
    // The order slider straddles the logo's right edge, from H − 10 to H + 14.
    auto* order = attachDecorated<IVSliderControl>(ui, "", IRECT(H - 10, bandT, H + 14, bandB),
                                                   Vesk::ParamOrder, kOrderLabel, s.orderSliderStyle, true,
                                                   EDirection::Vertical, 1.0, 0.f, 3.f);
    order->SetTrackEndInsets(9.f, 9.f);
    const IRECT comp = knobRect(0);
    attachKnob(ui, comp, Vesk::ParamCompressionAmnt, "comp", s.knobStyle, 25.f, 6.f);
    attachDecorated<IVSwitchControl>(ui, "", switchUnder(comp), Vesk::ParamCompStages, "", s.switchStyle);
    const float col1 = X0 + c;
    // Column 1 holds two small knobs, each half a column wide, stacked with a 10 gap at the band's
    // middle.
    attachKnob(ui, IRECT(col1, bandT, col1 + c / 2.f, bandT + halfBand - 5.f), Vesk::ParamSoftness, "soft",
               s.smallKnobStyle, 25.f, 2.f);
    attachKnob(ui, IRECT(col1, bandT + halfBand + 5.f, col1 + c / 2.f, bandB), Vesk::ParamDebrick, "debrick",
               s.smallKnobStyle, 25.f, 25.f);
    const IText& captionText = s.switchStyle.labelText;
    const IColor& captionBG = s.switchStyle.GetColor(kBG);
    // The two filter captions share the strip from 22 to 37 above the rows.
    attachDecorated<ICaptionControl>(ui, "", IRECT(U - 3.f, 22.f, U + V + 10.f, 37.f), Vesk::ParamFltPassType,
                                     captionText, captionBG, true);
    attachDecorated<ICaptionControl>(ui, "", IRECT(U + V + 10.f, 22.f, R + 5.f, 37.f), Vesk::ParamFltPosition,
                                     captionText, captionBG, true);
    struct Row {
        const char* label;
        const char* sliderLabel;
        int param;
        double gearing;
    } rows[] = {{"hz", " hz", Vesk::ParamFltHz, 3.0},
                {"res", "res", Vesk::ParamFltRes, 3.0},
                {"mix", "mix", Vesk::ParamFltMix, 4.0}};
    // the values sit at the right end of their band, clear of the row labels on the left
    IVStyle rowSliderStyle = s.switchStyle;
    rowSliderStyle.valueText = rowSliderStyle.valueText.WithAlign(EAlign::Far);
    // Each row's label takes the left quarter of the area, and its slider spans the full width 10
    // lower.
    for (int i = 0; i < 3; ++i) {
        const float t = 37.f + static_cast<float>(i) * S;
        auto label = std::make_unique<ITextControl>(IRECT(U, t, U + V, t + S), rows[i].label,
                                                    plimo::kTextWhite16, COLOR_TRANSPARENT);
        ui->AttachControl(std::move(label));
        attachDecorated<IVSliderControl>(ui, "", IRECT(U, t + 10.f, R, t + S), rows[i].param,
                                         rows[i].sliderLabel, rowSliderStyle, true, EDirection::Horizontal,
                                         rows[i].gearing, 0.f, 3.f);
    }
    const IRECT mix = knobRect(3);
    // The mix knob's group is separate from the one the dry and wet knobs share.
    attachKnob(ui, mix, Vesk::ParamMix, "mix", s.knobStyle, 25.f, 6.f, "joint mix");
    const IRECT mixMode = switchUnder(mix);
    attachDecorated<IVSwitchControl>(ui, "", mixMode, Vesk::ParamMixMode, "", s.switchStyle);
    // The wet polarity switch sits above the mix-mode switch, matching its width.
    attachDecorated<IVSwitchControl>(ui, "", IRECT(mixMode.L, 7.f, mixMode.R, 22.f), Vesk::ParamWetPolarity,
                                     "", s.switchStyle);
    // The dry and wet knobs split the mix column in two and are offset vertically, dry lower and
    // wet higher.
    attachKnob(ui, IRECT(mix.L, 66.f, mix.MW(), H - 28.f), Vesk::ParamDry, "dry", s.knobStyle, 25.f, 2.f,
               "separate mix");
    attachKnob(ui, IRECT(mix.MW(), 28.f, mix.R, H - 66.f), Vesk::ParamWet, "wet", s.knobStyle, 25.f, 2.f,
               "separate mix");

    auto info = std::make_unique<IVButtonControl>(IRECT(0, H - 30.f, 30.f, H), SplashClickActionFunc, "i",
                                                  s.infoButtonStyle, true, false, EVShape::Rectangle);
    // After the click animation the about box is looked up by tag; the dynamic_cast skips the call
    // if that tag holds no about box.
    info->SetAnimationEndActionFunction([ui](IControl*) {
        if (auto* box = dynamic_cast<IAboutBoxControl*>(ui->GetControlWithTag(kCtrlTagAbout))) box->Show();
    });
    ui->AttachControl(std::move(info));
    auto about =
        std::make_unique<IAboutBoxControl>(IRECT(0, 0, W, H), plimo::kBackgroundColor,
                                           buildAboutBox(s.aboutRowText, logo, plug, plug->hostSummaryText()),
                                           layoutAboutBox(s.aboutRowText, plug), 200.0);
    about->Hide(true);
    // The about box is attached after the info button, so it lies above the other controls when
    // shown.
    ui->AttachControl(std::move(about), kCtrlTagAbout);

    plimo::setTooltips<Vesk>(ui);
    // Parameter values are stored as doubles and are cast to the enum or int that the layout
    // updates take.
    plug->updateLayoutForMixMode(
        static_cast<Vesk::MixMode>(static_cast<int>(plug->GetParam(Vesk::ParamMixMode)->Value())));
    plug->updateLayoutForOrder(static_cast<int>(plug->GetParam(Vesk::ParamOrder)->Value()));
    // Brings the controller-binding display in line with the new controls.
    plug->ccMediator.UpdateMidiControllableUI();
}
