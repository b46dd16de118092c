// Resolving the identifiers proxies keep: documents of the wrong kind, clips on another track or
// on none, the racks and fixed components of tracks and of a waveform document.

#include <gtest/gtest.h>

#include "SessionScriptTestSupport.h"
#include "Scripting/Application/ModelResolution.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/ClipMove.h"
#include "hbe/scripting/HvScriptObject.h"
#include "hbe/scripting/ScriptUtility.h"

namespace {

using namespace sessionscripts;
namespace resolve = hsc::dom::utility;

using SessionModelResolution = SessionScripts;

// Taken from the function that supplies the text, so the checks follow a change of wording.
const std::string kNoDocument = hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_NoDocument);

TEST_F(SessionModelResolution, MissingOrOtherKindsOfDocuments)
{
    // The flag decides how a failed lookup ends: false answers null, true raises the no-document
    // error.
    EXPECT_FALSE(resolve::GetDocument(Guid(), false));
    EXPECT_EQ(ErrorText([] { resolve::GetDocument(Guid(), true); }), kNoDocument);
    // This document is open but is no session, and asking for a session by its identifier fails
    // just as an unknown one does.
    const Guid wave = document_->GetUniqueDocID();
    EXPECT_FALSE(resolve::GetMultitrackDocument(wave, false));
    EXPECT_EQ(ErrorText([&] { resolve::GetMultitrackDocument(wave, true); }), kNoDocument);
    EXPECT_EQ(resolve::GetMultitrackDocument(id_, true), session_);
    // These two lookups have no flag, so a wrong document can only show as a null answer that
    // callers must test.
    EXPECT_FALSE(resolve::GetAudioTrackGroup(wave));
    EXPECT_EQ(resolve::GetAudioTrackGroup(id_), Group());
    EXPECT_FALSE(resolve::GetClipSelectionManager(wave));
    EXPECT_EQ(resolve::GetClipSelectionManager(id_), session_->GetClipSelectionManager());
}

TEST_F(SessionModelResolution, TracksAndClipsByTheirIdentifiers)
{
    // GetAudioTrack accepts the bus, whereas GetAudioClipTrack answers null for the bus and the
    // master although both identifiers exist in the session.
    EXPECT_EQ(resolve::GetAudioTrack(id_, bus_->GetID()), bus_);
    EXPECT_FALSE(resolve::GetAudioTrack(id_, 9999));
    EXPECT_EQ(resolve::GetAudioClipTrack(id_, first_->GetID()), first_);
    EXPECT_FALSE(resolve::GetAudioClipTrack(id_, bus_->GetID()));
    EXPECT_FALSE(resolve::GetAudioClipTrack(id_, Master()->GetID()));

    const Guid clip = resolve::GetAudioClipID(clip_);
    ASSERT_FALSE(clip.IsNil());
    EXPECT_EQ(resolve::GetAudioClip(id_, first_->GetID(), clip), clip_);
    // The right clip on another track is not found there.
    EXPECT_FALSE(resolve::GetAudioClip(id_, second_->GetID(), clip));
    // The clip lookup needs all three identifiers to fit; a new clip identifier or the waveform
    // document's gives null even with the right track.
    EXPECT_FALSE(resolve::GetAudioClip(id_, first_->GetID(), Guid::Create()));
    EXPECT_FALSE(resolve::GetAudioClip(document_->GetUniqueDocID(), first_->GetID(), clip));
    EXPECT_EQ(resolve::FindClipTrack(id_, clip_), first_->GetID());

    resolve::ClipDescriptor descriptor;
    // Goes full circle: the descriptor built from the clip must lead back to that very clip.
    ASSERT_TRUE(resolve::CreateClipDescriptor(clip_, id_, descriptor));
    EXPECT_EQ(descriptor.clipID, clip);
    EXPECT_EQ(descriptor.trackID, first_->GetID());
    EXPECT_EQ(descriptor.documentID, id_);
    EXPECT_EQ(resolve::GetAudioClipForDescriptor(descriptor), clip_);
}

TEST_F(SessionModelResolution, AClipOnNoTrackHasNoDescriptor)
{
    // The fixture's pointer keeps the clip alive off its track, which makes the missing track the
    // only reason for the failures below.
    ASSERT_TRUE(Sequence()->RemoveAudioClip(clip_, first_));
    // -1 stands both for a clip on no track and, in the next line, for a session that does not
    // exist; callers cannot tell the two apart.
    EXPECT_EQ(resolve::FindClipTrack(id_, clip_), -1);
    EXPECT_EQ(resolve::FindClipTrack(Guid::Create(), clip_), -1);
    // Filled with recognisable values beforehand, so that a failed call writing even one field,
    // such as the 42, would be noticed.
    resolve::ClipDescriptor descriptor{Guid::Create(), 42, Guid::Create()};
    const resolve::ClipDescriptor before = descriptor;
    EXPECT_FALSE(resolve::CreateClipDescriptor(clip_, id_, descriptor));
    EXPECT_FALSE(resolve::CreateClipDescriptor(nullptr, id_, descriptor));
    EXPECT_EQ(descriptor.clipID, before.clipID);
    EXPECT_EQ(descriptor.trackID, 42);
    EXPECT_EQ(descriptor.documentID, before.documentID);
}

TEST_F(SessionModelResolution, RacksOfTracksClipsAndTheWaveformDocument)
{
    // With track -1 and no clip the identifier has to be a waveform document's: the session
    // raises, the waveform document answers its rack.
    EXPECT_EQ(ErrorText([&] { resolve::GetEffectRack(id_, -1, Guid()); }), kNoDocument);
    EXPECT_TRUE(resolve::GetEffectRack(document_->GetUniqueDocID(), -1, Guid()));
    EXPECT_EQ(resolve::GetEffectRack(id_, first_->GetID(), Guid()), first_->GetAudioHvCompRack());
    // An unknown track is milder than -1 on a session: it answers null and raises nothing.
    EXPECT_FALSE(resolve::GetEffectRack(id_, 9999, Guid()));
    EXPECT_EQ(resolve::GetEffectRack(id_, first_->GetID(), clip_->GetUID()), clip_->GetAudioHvCompRack());
    // With a clip identifier given, a clip that is not on the track gives null; the lookup does
    // not fall back to the track's own rack.
    EXPECT_FALSE(resolve::GetEffectRack(id_, second_->GetID(), clip_->GetUID()));
}

TEST_F(SessionModelResolution, FixedComponentsOfTracksAndClips)
{
    // A track's fader holds both its volume and its pan.
    const boost::intrusive_ptr<hbe::AudioComponent> fader = first_->GetFaderComp();
    // What the slot means depends on the clip identifier. With a nil one the clip gain slot gives
    // the track's fader; with the clip's own, as in the last check, it gives the clip's volume
    // component.
    EXPECT_EQ(resolve::GetAudioComponentByID(hbe::kComponentSlot_ClipGain, id_, first_->GetID(), Guid()), fader);
    EXPECT_EQ(resolve::GetAudioComponentByID(hbe::kComponentSlot_Pan, id_, first_->GetID(), Guid()), fader);
    EXPECT_FALSE(resolve::GetAudioComponentByID(hbe::ComponentSlot(0), id_, first_->GetID(), Guid()));
    EXPECT_FALSE(resolve::GetAudioComponentByID(hbe::kComponentSlot_ClipGain, id_, 9999, Guid()));
    // Track -1 on a session answers null for these slots, unlike GetEffectRack, which raises for
    // the same identifiers.
    for (const hbe::ComponentSlot slot : {hbe::kComponentSlot_ClipGain, hbe::kComponentSlot_Pan, hbe::ComponentSlot(0)})
        EXPECT_FALSE(resolve::GetAudioComponentByID(slot, id_, -1, Guid())) << slot;
    EXPECT_EQ(resolve::GetAudioComponentByID(hbe::kComponentSlot_ClipGain, id_, first_->GetID(), clip_->GetUID()),
              boost::intrusive_ptr<hbe::AudioComponent>(clip_->GetVolumeComp()));
}

using ClipIdentifier = SessionScripts;

TEST_F(ClipIdentifier, KeptByTheClipNewForACopy)
{
    const sessiontest::SessionPtr session = session_;
    const sessiontest::TrackPtr first = first_, second = second_;
    const sessiontest::ClipPtr clip = clip_;
    const Guid id = clip->GetUID();
    EXPECT_FALSE(id.IsNil());
    EXPECT_EQ(resolve::GetAudioClipID(clip), id);
    EXPECT_TRUE(resolve::GetAudioClipID(nullptr).IsNil());
    // The move is built from the clip and its present track; the target is filled in afterwards.
    // Track and times change in one step, and the identifier has to survive both.
    const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip, first));
    move->newTrack = second;
    move->newStartTime = 500;
    move->newEndTime = 600;
    ASSERT_TRUE(session->GetMultitrackSequence()->MoveClips({move}));
    EXPECT_TRUE(second->FindClip(clip));
    EXPECT_EQ(clip->GetUID(), id);
    // A clone sharing its source's identifier would make a lookup by identifier ambiguous, so both
    // kinds of clone must get their own.
    for (const bool full : {false, true})
        EXPECT_NE(clip->Clone(full)->GetUID(), id);
}

} // namespace
