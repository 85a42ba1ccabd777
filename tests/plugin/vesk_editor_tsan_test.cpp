// The editor opens and closes, learns a controller and draws while the audio thread processes and
// controllers move, and a host thread activates: no race, no control touched after its editor closed.
#include "framework/graphics/EditorSession.h"
#include "framework/graphics/RecordingBackend.h"
#include "plimo/midi_cc/ControlDecorator.h"
#include "support/VeskFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace iplug::igraphics;
using namespace vesk_test;

namespace {

TEST(VeskEditorThreads, OpenCloseLearnAndDrawWhileAudioRuns) {
    std::unique_ptr<Vesk> v = makeReadyVesk();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const Channels in(2, std::vector<double>(64, 0.1));
        int n = 0;
        while (!stop) {
            iplug::IMidiMsg msg;
            msg.mStatus = 0xB0;
            msg.mData1 = 74;
            msg.mData2 = static_cast<std::uint8_t>(n++ % 128);
            v->HandleMidiMessage(msg);
            runBlock(*v, in);
        }
    });
    std::thread host([&] {
        while (!stop) {
            v->OnActivationChange(true);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    EditorSession session(*v, kEditorWidth, kEditorHeight);
    RecordingBackend rec;
    for (int openings = 1; openings <= 12; ++openings) {
        IGraphics* ui = session.Open();
        ui->SetPopupMenuHandler([](IPopupMenu& m, const IRECT&) -> IPopupMenu* {
            IPopupMenu* sub = m.GetItem(2)->GetSubmenu();
            return sub->SetChosenItemIdx(0) ? sub : nullptr; // "Learn"
        });
        const IRECT cutoff = ui->GetControlWithParamIdx(Vesk::ParamFltHz)->GetRECT();
        if (openings % 2) ui->OnMouseDown(cutoff.MW(), cutoff.MH(), {false, true});
        for (int tick = 0; tick < 5; ++tick) {
            v->OnIdleTick();
            ui->OnFrame(rec);
            rec.Clear();
        }
        session.Close(); // a learn armed here completes after its control is gone
        v->OnIdleTick();
    }
    stop = true;
    audio.join();
    host.join();
}

} // namespace
