// A whole automation write pass as one undo entry, and the silence keyframes written on a clip.

#include <vector>

#include <gtest/gtest.h>

#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioTrack.h"
#include "zvundo/Action.h"
#include "zvundo/MultiAction.h"

namespace {

using namespace sessiontest;
using Keyframes = std::vector<std::pair<float, int64_t>>; // (value, time)

// Flattens a keyframe set to plain pairs, so that the checks compare value and time alone, in the
// set's own order.
Keyframes Listed(const hvc::KeyframeSet& set)
{
    Keyframes listed;
    for (const auto& keyframe : set)
        listed.emplace_back(keyframe.GetValue(), keyframe.GetTime());
    return listed;
}

// Parameter 0 of the fader holds the keyframes that the first test writes and reads back. The
// reference points into the track's own fader, so it is good only while the track lives.
hvc::KeyframeContainer& FaderVolume(const TrackPtr& track)
{
    return track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer();
}

TEST(MultitrackDocumentAutomation, AWritePassOnSeveralTracksIsOneEntryAndUndoPutsTheOldKeyframesBack)
{
    const SessionPtr session = NewSession(48000);
    // The passes below write from 500 to 2000. Of these three keyframes only the one at 1000 lies
    // in that range; those at 0 and 40000 show that the rest of the curve survives.
    const hvc::KeyframeSet old = {{0.25f, 0}, {0.5f, 1000}, {0.75f, 40000}};
    std::vector<TrackPtr> tracks;
    for (int i = 0; i < 4; ++i) {
        tracks.push_back(AddTrack(session));
        FaderVolume(tracks.back()).SetKeyframes(old);
    }
    // Tracks 0 to 2 are put in write mode. Track 3 keeps the mode it was made with.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tracks[size_t(i)]->SetAutomationMode(hbe::kAutomationMode_Write));
    // The fourth reads: what is written on it stays out of the entry.
    const auto write = [&](const TrackPtr& track, const hvc::KeyframeSet& written) {
        track->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->WriteKeyframes(500, 2000, written);
    };
    const int serial = session->GetUndoer()->GetCurSerialNumber();
    // With tracks armed but no pass made, the call must not post an empty entry, or each stop of
    // the transport would add a step that undoes nothing.
    session->AddWriteAutomationActions();
    EXPECT_EQ(session->GetUndoer()->GetCurSerialNumber(), serial) << "nothing was written";

    const hvc::KeyframeSet written = {{0.1f, 600}, {0.9f, 1900}};
    for (const TrackPtr& track : tracks)
        write(track, written);
    // The second write replaces the 600 and 1900 keyframes of the first with 0.5 at 1000, which is
    // the old curve again. What counts is the net change since the last entry, not the number of
    // writes.
    write(tracks[2], {{0.5f, 1000}}); // a pass that put back what was there
    session->AddWriteAutomationActions();
    ASSERT_EQ(session->GetUndoer()->GetCurSerialNumber(), serial + 1) << "one entry";
    const auto entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"Record Keyframes");
    EXPECT_EQ(entry->GetActionType(), u"A;Keyframe");
    const auto* multi = dynamic_cast<const zvundo::MultiAction*>(entry.get());
    ASSERT_TRUE(multi);
    // Four tracks were written: track 3 only reads and track 2 ended where it began, which leaves
    // tracks 0 and 1.
    EXPECT_EQ(multi->size(), 2u) << "the two tracks whose pass changed something";

    // Taken before the undo, so that the redo can be compared with the real result of the pass.
    const Keyframes after = Listed(FaderVolume(tracks[0]).GetKeyframes());
    ASSERT_TRUE(session->GetUndoer()->Undo());
    // Track 2 has no action in the entry, yet it belongs in this loop: its curve already equals
    // the old one and the undo must not disturb it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Listed(FaderVolume(tracks[size_t(i)]).GetKeyframes()), Listed(old)) << i;
    EXPECT_NE(Listed(FaderVolume(tracks[3]).GetKeyframes()), Listed(old)) << "the reading track is not undone";
    ASSERT_TRUE(session->GetUndoer()->Redo());
    EXPECT_EQ(Listed(FaderVolume(tracks[0]).GetKeyframes()), after);

    // The transport's stop makes the entry of the pass.
    write(tracks[1], {{0.3f, 800}});
    // No explicit AddWriteAutomationActions here: the stop handler has to post by itself. Undo and
    // redo left the first entry in place, so this second one brings the serial to two above the
    // start.
    app::MultitrackDocumentTestAccess::TransportStopped(*session);
    EXPECT_EQ(session->GetUndoer()->GetCurSerialNumber(), serial + 2);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction()->GetActionString(), u"Record Keyframes");
}

// Both tracks are in latch mode, so the mode can't tell them apart; only the write on the first
// one does. Stages are made on demand, and looking for written keyframes must not make them.
TEST(MultitrackDocumentAutomation, AWritePassLeavesTheStagesItDidNotWriteUnmade)
{
    const SessionPtr session = NewSession(48000);
    const TrackPtr written = AddTrack(session), untouched = AddTrack(session);
    for (const TrackPtr& track : {written, untouched})
        ASSERT_TRUE(track->SetAutomationMode(hbe::kAutomationMode_Latch));
    // Going through GetFaderComp here is what makes the fader stage of this track. The other
    // track's getters are left alone on purpose, or the last check would mean nothing.
    written->GetFaderComp()->GetAudioParams()->GetAudioParam(0)->WriteKeyframes(0, 2000, {{0.1f, 600}, {0.9f, 1900}});
    session->AddWriteAutomationActions();
    const auto* multi = dynamic_cast<const zvundo::MultiAction*>(session->GetUndoer()->CouldUndoAction().get());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->size(), 1u);
    EXPECT_EQ(MadeStages(written), std::vector<std::string>{"fader"});
    EXPECT_TRUE(MadeStages(untouched).empty());
}

TEST(MultitrackDocumentAutomation, SilenceKeyframesStayInsideTheClipAndInOrder)
{
    // A clip at 1000, its content from 500, 1000 long; its volume at 0.5 throughout.
    const SessionPtr session = NewSession(4000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr clip = AddClip(session, track, 1000, 2000);
    // Keyframe times are in content time. With the clip at 1000 and its content from 500, a
    // session time t becomes t - 500, so the clip spans 500 to 1500 there.
    clip->SetContentInPoint(500);
    hvc::KeyframeContainer& volume = clip->GetVolumeComp()->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer();
    const hvc::KeyframeSet flat = {{0.5f, 500}, {0.5f, 1500}};
    constexpr float v = 0.5f;

    // The start and end of a case are session times, while the expected keyframes are in content
    // time.
    struct Case {
        const char* what;
        int64_t start, end;
        bool whole;
        Keyframes expected; // empty: nothing added
    };
    // Mid-clip, 1200 to 1400 becomes 700 to 900: the old volume is pinned at both edges and zeros
    // stand one sample inside, at 701 and 899. A range starting before the clip is cut to 500 and
    // needs no left pin. With two samples both zeros fall on 701 and become one; with one sample
    // the right pin takes 701 and no zero is left. A range that merely meets the clip at 1000 or
    // 2000 does not overlap it.
    const Case cases[] = {
        {"covering the clip's start", 900, 1200, false, {{0, 500}, {0, 699}, {v, 700}, {v, 1500}}},
        {"mid-clip", 1200, 1400, false, {{v, 500}, {v, 700}, {0, 701}, {0, 899}, {v, 900}, {v, 1500}}},
        {"the whole clip", 0, 0, true, {{0, 500}, {0, 1500}}},
        {"touching only the clip's end", 2000, 2100, false, {}},
        {"touching only the clip's start", 900, 1000, false, {}},
        {"two samples", 1200, 1202, false, {{v, 500}, {v, 700}, {0, 701}, {v, 702}, {v, 1500}}},
        {"one sample", 1200, 1201, false, {{v, 500}, {v, 700}, {v, 701}, {v, 1500}}},
        {"the clip's first sample", 1000, 1001, false, {{0, 500}, {v, 501}, {v, 1500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        volume.SetKeyframes(flat);
        const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(u"Silence"));
        // The call only adds actions to the caller's multi action; it neither performs nor posts
        // them. For the whole clip, start and end are ignored, which is why that case can pass 0
        // and 0.
        session->ApplyEffectComponentOnClip(clip, c.start, c.end, hbe::kComponentSlot_ClipGain, *multi, c.whole);
        if (c.expected.empty()) {
            EXPECT_TRUE(multi->empty());
            continue;
        }
        ASSERT_EQ(multi->size(), 1u);
        EXPECT_EQ(Listed(volume.GetKeyframes()), Listed(flat)) << "built, not performed";
        // Since the actions were only built, this redo is their first performance.
        multi->Redo();
        EXPECT_EQ(Listed(volume.GetKeyframes()), c.expected);
        multi->Undo();
        EXPECT_EQ(Listed(volume.GetKeyframes()), Listed(flat));
    }

    const boost::intrusive_ptr<zvundo::MultiAction> multi(new zvundo::MultiAction(u"Silence"));
    session->ApplyEffectComponentOnClip(nullptr, 0, 10, hbe::kComponentSlot_ClipGain, *multi, false);
    // The same range gave keyframes in the mid-clip case, so here it is the slot alone that leaves
    // the action empty.
    session->ApplyEffectComponentOnClip(clip, 1200, 1400, hbe::ComponentSlot(3), *multi, false); // an empty rack slot
    EXPECT_TRUE(multi->empty());
}

} // namespace
