// Vesk.vst3's editor view under Xvfb, embedded as a host does: through the plug-in frame's run loop,
// its size and scale, the host's content scale, the host's context menu, resize requests, refusals and
// nothing left behind.
#include "host/EditCommand.h"
#include "support/Vst3Render.h"
#include "support/Vst3TestHost.h"
#include "tests/support/PollRunLoop.h"
#include "tests/support/XvfbServer.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace vesk_test;

namespace {

// A plug-in frame with a run loop on a PollRunLoop; it grants every resize.
class TestFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    explicit TestFrame(bool offerRunLoop = true) : mOfferRunLoop(offerRunLoop) {}

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* rect) override {
        resizes.push_back({rect->getWidth(), rect->getHeight()});
        return view->onSize(rect);
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override {
        if (!loop.WatchFd(fd, [handler](int f) { handler->onFDIsSet(f); })) return kResultFalse;
        fds[handler] = fd;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        const auto it = fds.find(handler);
        if (it == fds.end()) return kResultFalse;
        loop.UnwatchFd(it->second);
        fds.erase(it);
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        const int id = loop.StartTimer(static_cast<int>(ms), [handler] { handler->onTimer(); });
        if (!id) return kResultFalse;
        timers[handler] = id;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        const auto it = timers.find(handler);
        if (it == timers.end()) return kResultFalse;
        loop.StopTimer(it->second);
        timers.erase(it);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (mOfferRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    PollRunLoop loop;
    std::map<Linux::IEventHandler*, int> fds;
    std::map<Linux::ITimerHandler*, int> timers;
    std::vector<std::pair<int, int>> resizes;

private:
    bool mOfferRunLoop;
};

// The editor's font registry lives as long as the module; a host that unloads the module loses it. The
// tests keep the module loaded so the leak checker sees what the view itself leaves behind.
const bool moduleKeptLoaded = dlopen(VESK_VST3_MODULE, RTLD_NOW | RTLD_LOCAL) != nullptr;

// The size the view tells the host, (0, 0) when it tells none.
std::pair<int, int> viewSize(IPlugView* view) {
    ViewRect size;
    if (view->getSize(&size) != kResultTrue) return {0, 0};
    return {static_cast<int>(size.getWidth()), static_cast<int>(size.getHeight())};
}

// The view's content scale interface (a reference the caller releases), nullptr when it has none.
IPlugViewContentScaleSupport* contentScaling(IPlugView* view) {
    void* obj = nullptr;
    return view->queryInterface(IPlugViewContentScaleSupport::iid, &obj) == kResultOk
               ? static_cast<IPlugViewContentScaleSupport*>(obj)
               : nullptr;
}

struct Vst3View : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(moduleKeptLoaded);
        if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        x = std::make_unique<XServer>();
        ASSERT_TRUE(x->Up());
        setenv("DISPLAY", x->Display(), 1);
    }
    IPlugView* makeView(TestFrame& frame) {
        IPlugView* view = inst.controller->createView(Vst::ViewType::kEditor);
        if (view) view->setFrame(&frame);
        return view;
    }
    uint32_t child() const { return x->FirstChild(x->Parent()); }
    void* parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(x->Parent())); }

    std::unique_ptr<XServer> x;
    module_test::LoadedModule module;
    module_test::Instance inst{module};
};

TEST_F(Vst3View, EmbedsAtDesignSizeAndFollowsACornerDrag) {
    TestFrame frame;
    IPlugView* view = makeView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    // the host may not resize the view: the editor asks for its sizes
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getWidth(), 620);
    EXPECT_EQ(size.getHeight(), 170);
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(x->NChildren(x->Parent()), 1);

    // the corner handle, dragged to twice the size
    ASSERT_EQ(x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mousemove 1237 337 mouseup 1"),
              0);
    frame.loop.RunFor(100);
    ASSERT_FALSE(frame.resizes.empty());
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(frame.resizes.back(), std::make_pair(size.getWidth(), size.getHeight()));
    // about twice the size, in the design's proportions
    EXPECT_NEAR(size.getWidth(), 1240, 8);
    EXPECT_NEAR(size.getHeight(), size.getWidth() * 170.0 / 620.0, 1.0);
    EXPECT_EQ(x->Size(x->NChildren(x->Parent()) == 1 ? child() : 0),
              std::make_pair(static_cast<int>(size.getWidth()), static_cast<int>(size.getHeight())));

    ViewRect odd(0, 0, 930, 100);
    EXPECT_EQ(view->checkSizeConstraint(&odd), kResultTrue);
    EXPECT_EQ(odd.getWidth(), 930);
    EXPECT_EQ(odd.getHeight(), 255);
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

TEST_F(Vst3View, HostContentScaleScalesTheEditorAndAsksTheFrame) {
    TestFrame frame;
    IPlugView* view = makeView(frame);
    ASSERT_NE(view, nullptr);
    IPlugViewContentScaleSupport* scaling = contentScaling(view);
    ASSERT_NE(scaling, nullptr);
    // before attached: the editor opens at the host's factor
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    EXPECT_EQ(viewSize(view), std::make_pair(930, 255));
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(x->Size(child()), std::make_pair(930, 255));

    struct Case {
        float factor;
        int width, height;
    } cases[] = {{2.f, 1240, 340}, {10.f, 2480, 680}, {0.1f, 310, 85}, {1.f, 620, 170}};
    for (const Case& c : cases) {
        EXPECT_EQ(scaling->setContentScaleFactor(c.factor), kResultOk) << c.factor;
        frame.loop.RunFor(50);
        ASSERT_FALSE(frame.resizes.empty());
        EXPECT_EQ(frame.resizes.back(), std::make_pair(c.width, c.height)) << c.factor;
        EXPECT_EQ(viewSize(view), std::make_pair(c.width, c.height));
        EXPECT_EQ(x->Size(child()), std::make_pair(c.width, c.height)) << c.factor;
    }
    const std::size_t asked = frame.resizes.size();
    for (float bad : {0.f, -2.f, std::nanf("")})
        EXPECT_EQ(scaling->setContentScaleFactor(bad), kInvalidArgument) << bad;
    EXPECT_EQ(frame.resizes.size(), asked);
    EXPECT_EQ(viewSize(view), std::make_pair(620, 170));
    scaling->release();
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

// A state saved with the editor at scale 2: the view tells the size it opens at before attached; a state
// restored while it is open resizes it and asks the frame, as a corner drag does; after a closing the
// last closing's scale wins over a restored one.
TEST_F(Vst3View, RestoredScaleSizesTheViewBeforeAndWhileOpen) {
    module_test::TestHostContext context; // its run loop runs the idle tick
    module_test::Instance restored{module, static_cast<Vst::IHostApplication*>(&context)};
    const std::vector<uint8_t> saved = module_test::saveState(restored);
    auto restore = [&](double scale) {
        std::vector<uint8_t> state = saved;
        ASSERT_TRUE(veskhost::setEditorScaleInState(state, "VST3", scale));
        ASSERT_EQ(module_test::loadState(restored, state), kResultOk);
    };
    TestFrame frame;
    restore(2.0);
    IPlugView* view = restored.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    view->setFrame(&frame);
    EXPECT_EQ(viewSize(view), std::make_pair(1240, 340));
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(x->Size(child()), std::make_pair(1240, 340));
    EXPECT_EQ(viewSize(view), std::make_pair(1240, 340));
    EXPECT_TRUE(frame.resizes.empty());

    const struct {
        double scale;
        std::pair<int, int> size;
    } whileOpen[] = {{1.0, {620, 170}}, {1.5, {930, 255}}, {10.0, {2480, 680}}};
    for (const auto& c : whileOpen) {
        restore(c.scale);
        context.fireTimers();
        frame.loop.RunFor(50);
        ASSERT_FALSE(frame.resizes.empty()) << c.scale;
        EXPECT_EQ(frame.resizes.back(), c.size) << c.scale;
        EXPECT_EQ(x->Size(child()), c.size) << c.scale;
        EXPECT_EQ(viewSize(view), c.size);
        // the state saves the scale shown
        EXPECT_EQ(veskhost::editorScaleInState(module_test::saveState(restored), "VST3"),
                  c.size.first / 620.0)
            << c.scale;
    }
    restore(1.5);
    context.fireTimers();
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();

    restore(2.0);
    view = restored.controller->createView(Vst::ViewType::kEditor);
    view->setFrame(&frame);
    EXPECT_EQ(viewSize(view), std::make_pair(930, 255));
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(x->Size(child()), std::make_pair(930, 255));
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

// The content scale is the display's factor, on top of the editor's own scale (a restored state's, the
// corner's): hosts send 1.0 on an ordinary screen around every attached, and it changes neither the size
// nor the scale the state saves.
TEST_F(Vst3View, ContentScaleMultipliesTheEditorsOwnScale) {
    module_test::TestHostContext context;
    module_test::Instance restored{module, static_cast<Vst::IHostApplication*>(&context)};
    std::vector<uint8_t> state = module_test::saveState(restored);
    ASSERT_TRUE(veskhost::setEditorScaleInState(state, "VST3", 2.0));
    const struct {
        float factor;
        std::pair<int, int> size;
    } cases[] = {{1.f, {1240, 340}}, {2.f, {2480, 680}}, {1.f, {1240, 340}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        ASSERT_EQ(module_test::loadState(restored, state), kResultOk);
        TestFrame frame;
        IPlugView* view = restored.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        IPlugViewContentScaleSupport* scaling = contentScaling(view);
        ASSERT_NE(scaling, nullptr);
        // before attached
        EXPECT_EQ(scaling->setContentScaleFactor(c.factor), kResultOk);
        EXPECT_EQ(viewSize(view), c.size);
        ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
        frame.loop.RunFor(50);
        EXPECT_EQ(x->Size(child()), c.size);
        // after attached, as Ardour sends it
        EXPECT_EQ(scaling->setContentScaleFactor(c.factor), kResultOk);
        context.fireTimers();
        frame.loop.RunFor(50);
        EXPECT_EQ(x->Size(child()), c.size);
        EXPECT_EQ(viewSize(view), c.size);
        EXPECT_TRUE(frame.resizes.empty());
        EXPECT_EQ(veskhost::editorScaleInState(module_test::saveState(restored), "VST3"), 2.0);
        scaling->release();
        EXPECT_EQ(view->removed(), kResultOk);
        view->release();
    }

    // a factor that changes while open resizes the editor and asks the frame; the own scale stays
    TestFrame frame;
    IPlugView* view = restored.controller->createView(Vst::ViewType::kEditor);
    view->setFrame(&frame);
    IPlugViewContentScaleSupport* scaling = contentScaling(view);
    ASSERT_NE(scaling, nullptr);
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(x->Size(child()), std::make_pair(1240, 340));
    EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultOk);
    frame.loop.RunFor(50);
    ASSERT_FALSE(frame.resizes.empty());
    EXPECT_EQ(frame.resizes.back(), std::make_pair(1860, 510));
    EXPECT_EQ(x->Size(child()), std::make_pair(1860, 510));
    EXPECT_EQ(veskhost::editorScaleInState(module_test::saveState(restored), "VST3"), 2.0);
    scaling->release();
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

// A host that sizes the view right after attached, before the editor drew a frame, scales it as a
// corner drag does, and the state saves that scale; onSize before attached changes nothing.
TEST_F(Vst3View, SizeFromTheHostBeforeTheFirstFrameIsTheScaleSaved) {
    std::vector<uint8_t> saved;
    {
        module_test::Instance sized{module};
        TestFrame frame;
        IPlugView* view = sized.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
        ViewRect early(0, 0, 1860, 510);
        EXPECT_EQ(view->onSize(&early), kResultTrue);
        EXPECT_EQ(viewSize(view), std::make_pair(620, 170));
        ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
        ViewRect rect(0, 0, 930, 255);
        EXPECT_EQ(view->onSize(&rect), kResultTrue);
        frame.loop.RunFor(50);
        EXPECT_EQ(x->Size(child()), std::make_pair(930, 255));
        saved = module_test::saveState(sized);
        EXPECT_EQ(veskhost::editorScaleInState(saved, "VST3"), 1.5);
        EXPECT_EQ(view->removed(), kResultOk);
        view->release();
    }
    module_test::Instance restored{module};
    ASSERT_EQ(module_test::loadState(restored, saved), kResultOk);
    IPlugView* view = restored.controller->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(viewSize(view), std::make_pair(930, 255));
    view->release();
}

// A scale the user set with the corner survives the host's factor of 1.0.
TEST_F(Vst3View, CornerScaleSurvivesAContentScaleOfOne) {
    TestFrame frame;
    IPlugView* view = makeView(frame);
    IPlugViewContentScaleSupport* scaling = contentScaling(view);
    ASSERT_NE(scaling, nullptr);
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    ASSERT_EQ(x->Run("xdotool mousemove 617 167 mousedown 1 mousemove 900 260 mousemove 1237 337 mouseup 1"),
              0);
    frame.loop.RunFor(100);
    const std::pair<int, int> dragged = viewSize(view);
    ASSERT_GT(dragged.first, 1000);
    const double saved = veskhost::editorScaleInState(module_test::saveState(inst), "VST3").value_or(0.0);
    EXPECT_NEAR(saved, dragged.first / 620.0, 0.01);

    EXPECT_EQ(scaling->setContentScaleFactor(1.f), kResultOk);
    frame.loop.RunFor(50);
    EXPECT_EQ(viewSize(view), dragged);
    EXPECT_EQ(x->Size(child()), dragged);
    EXPECT_EQ(veskhost::editorScaleInState(module_test::saveState(inst), "VST3"), saved);
    scaling->release();
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
}

// A component handler with a context menu of the host's: records the view each menu is made for and
// gives no menu, so the editor shows its own.
struct MenuHandler : Vst::IComponentHandler, Vst::IComponentHandler3 {
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler3::iid)) {
            *obj = static_cast<Vst::IComponentHandler3*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Vst::IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    Vst::IContextMenu* PLUGIN_API createContextMenu(IPlugView* view, const Vst::ParamID*) override {
        views.push_back(view);
        return nullptr;
    }
    std::vector<IPlugView*> views;
};

TEST_F(Vst3View, HostContextMenuIsMadeForTheOpenView) {
    MenuHandler host;
    ASSERT_EQ(inst.controller->setComponentHandler(&host), kResultOk);
    TestFrame frame;
    IPlugView* view = makeView(frame);
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(50);
    // a right click on the comp knob, then Escape closes the editor's own menu
    ASSERT_EQ(x->Run("xdotool mousemove 242 90 click 3"), 0);
    frame.loop.RunFor(100);
    ASSERT_EQ(x->Run("xdotool key Escape"), 0);
    frame.loop.RunFor(50);
    EXPECT_EQ(host.views, std::vector<IPlugView*>{view});
    EXPECT_EQ(view->removed(), kResultOk);
    view->release();
    inst.controller->setComponentHandler(nullptr);
}

TEST_F(Vst3View, RefusesWithoutRunLoopOrParent) {
    TestFrame noLoop(false);
    IPlugView* view = makeView(noLoop);
    EXPECT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultFalse);
    view->release();
    TestFrame frame;
    view = makeView(frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff0}), kPlatformTypeX11EmbedWindowID),
              kResultFalse);
    EXPECT_EQ(view->attached(parent(), kPlatformTypeHWND), kResultFalse);
    EXPECT_TRUE(frame.fds.empty());
    EXPECT_TRUE(frame.timers.empty());
    view->release();
}

// The idle tick runs on the host context's run loop when it offers one, else on the frame of the open
// view, once, until the view is removed or its frame goes.
TEST_F(Vst3View, IdleTickRunsOnTheFrameWhenTheContextOffersNoRunLoop) {
    module_test::TestHostContext context;
    module_test::Instance withContextLoop{module, static_cast<Vst::IHostApplication*>(&context)};
    ASSERT_EQ(context.timerCount(), 1);
    const struct {
        module_test::Instance& instance;
        size_t frameTimers;
        bool frameGoes;
    } cases[] = {{inst, 2, false}, {inst, 2, true}, {withContextLoop, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameTimers == 2 ? "no run loop in the context" : "a run loop in the context");
        TestFrame frame;
        IPlugView* view = c.instance.controller->createView(Vst::ViewType::kEditor);
        view->setFrame(&frame);
        ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
        EXPECT_EQ(frame.timers.size(), c.frameTimers);
        if (c.frameGoes)
            view->setFrame(nullptr);
        else
            view->removed();
        frame.loop.RunFor(30);
        EXPECT_TRUE(frame.timers.empty());
        EXPECT_TRUE(frame.fds.empty());
        EXPECT_EQ(x->NChildren(x->Parent()), 0);
        EXPECT_EQ(context.timerCount(), 1);
        view->release();
    }
}

// With the run loop on the frame only, a bound controller's edit made while no editor was open reaches
// the host in the block's output changes; an editor opened later does not tell it again (the host may
// have set the parameter since). While the editor is open the gesture follows at the idle tick.
TEST_F(Vst3View, EditsMadeWithoutAnIdleTickAreNotToldAgainAtOpening) {
    constexpr Vst::ParamID kOrder = 3; // bound to controller 20 by stateWithBinding
    module_test::RecordingHandler handler;
    module_test::ModuleRender render(module, 48000.0, 2, Vst::kSample64, 512);
    render.instance.controller->setComponentHandler(&handler);
    ASSERT_EQ(module_test::loadState(render.instance,
                                     module_test::stateWithBinding(module_test::saveState(render.instance))),
              kResultOk);
    render.block(module_test::makeSignal(2, 64, 0), {{module_test::kFirstCCId + 20, 0, 1.0}});
    ASSERT_EQ(render.outputChanges.getParameterCount(), 1);
    EXPECT_EQ(render.instance.controller->setParamNormalized(kOrder, 0.0), kResultOk);

    TestFrame frame;
    IPlugView* view = render.instance.controller->createView(Vst::ViewType::kEditor);
    view->setFrame(&frame);
    ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
    frame.loop.RunFor(100);
    EXPECT_TRUE(handler.edits.empty());

    render.block(module_test::makeSignal(2, 64, 1), {{module_test::kFirstCCId + 20, 0, 1.0}});
    frame.loop.RunFor(100);
    EXPECT_EQ(handler.edits, (std::vector<std::string>{"begin 3", "perform 3 1.0000", "end 3"}));
    view->removed();
    view->release();
    render.instance.controller->setComponentHandler(nullptr);
}

TEST_F(Vst3View, TenOpeningsLeaveNothingBehind) {
    TestFrame frame;
    const int fds = openDescriptors();
    for (int i = 0; i < 10; ++i) {
        IPlugView* view = makeView(frame);
        ASSERT_EQ(view->attached(parent(), kPlatformTypeX11EmbedWindowID), kResultOk);
        frame.loop.RunFor(30);
        EXPECT_EQ(frame.fds.size(), 1u);
        // the editor's and the idle tick (the instance's context offers no run loop)
        EXPECT_EQ(frame.timers.size(), 2u);
        view->removed();
        view->release();
    }
    frame.loop.RunFor(30);
    EXPECT_EQ(x->NChildren(x->Parent()), 0);
    EXPECT_TRUE(frame.fds.empty());
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_EQ(openDescriptors(), fds);
}

} // namespace
