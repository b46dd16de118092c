// The insertion front door: whether a track of a layout can be added, why documents could not be
// inserted as asked, moving one audio clip, and why a clip could not be relinked to a document.

#include <iterator>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/TypeIdentifiers.h"
#include "InsertTestSupport.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Document/SessionServices.h"
#include "Undo/MultiUndoer.h"
#include "hbe/BusTrack.h"
#include "hbe/MediaReader.h"
#include "hbe/VideoFormat.h"
#include "zvundo/Action.h"

namespace {

using namespace inserttest;
using namespace sessiontest;
namespace utility = app::utility;
namespace mt = zvmediatypes;

// Shared helpers for the tests that need open documents and a session. The checks they exercise
// return bit flags, so an expected number can be the sum of several reasons.
class InsertionUtilities : public InsertTest {
protected:
    // Walks the undoer's list to count its entries. Tests compare two counts, one from before the
    // call, so entries made by the setup cancel out.
    static std::ptrdiff_t Entries(const SessionPtr& session)
    {
        const auto undoer = session->GetUndoer();
        return std::distance(undoer->begin(), undoer->end());
    }
    // Returns the first video document and ignores the audio opened along with it. If there is
    // none the failure is recorded, but the calling test goes on with a null pointer.
    DocumentPtr OpenVideo(const std::string& name)
    {
        for (const DocumentPtr& document : Open({Touch(name)}))
            if (document->GetType() == app::kVideoDocumentID)
                return document;
        ADD_FAILURE() << "no video document";
        return nullptr;
    }
};

// The set of channels decides, not their number or order. Right before left is accepted, while two
// left channels are refused although there are two of them, as is a layout with no channels.
TEST(InsertionUtilitiesLayouts, TracksAreAddedInMonoStereoOrFivePointOneInAnyOrder)
{
    const struct {
        mt::AudioChannelLayout layout;
        bool addable;
    } cases[] = {
        {mt::CreateMonoChannelLayout(), true},
        {{mt::kAudioChannel_Right, mt::kAudioChannel_Left}, true},
        {mt::CreateBroadcast51ChannelLayout(), true},
        {{mt::kAudioChannel_Left, mt::kAudioChannel_Right, mt::kAudioChannel_LeftSurround,
          mt::kAudioChannel_RightSurround},
         false},
        {{mt::kAudioChannel_Left, mt::kAudioChannel_Left}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utility::CheckAddTrack(c.layout), c.addable) << c.layout.size() << " channels";
}

// The flags are 1 for no session or no documents, 2 for a video when the session already has its
// reference clip, and 4 for a sample rate other than the session's.
TEST_F(InsertionUtilities, CheckInsertDocumentsNamesTheMismatchedFilesAndASecondVideo)
{
    InstallVideoPlugIn();
    const SessionPtr session = Session();
    const DocumentPtr a = OpenWave(Wav("a.wav", 2, 48000, 100));
    const DocumentPtr slow = OpenWave(Wav("slow.wav", 2, 44100, 100));
    // Starts out filled, so that the emptiness check further down proves that the calls clear the
    // list even when they have nothing to examine.
    DocumentList mismatched{a};
    EXPECT_EQ(utility::CheckInsertDocuments(nullptr, {a}, mismatched).Get(), 1u);
    EXPECT_EQ(utility::CheckInsertDocuments(session, {}, mismatched).Get(), 1u);
    EXPECT_TRUE(mismatched.empty());
    EXPECT_EQ(utility::CheckInsertDocuments(session, {a}, mismatched).Get(), 0u);
    // The null entry is passed over: it adds no flag and does not show up among the mismatched
    // files.
    EXPECT_EQ(utility::CheckInsertDocuments(session, {a, slow, nullptr}, mismatched).Get(), 4u);
    EXPECT_EQ(mismatched, DocumentList{slow});

    const DocumentPtr video = OpenVideo("v.fmov");
    EXPECT_EQ(utility::CheckInsertDocuments(session, {video}, mismatched).Get(), 0u) << "no reference video yet";
    // Gives the session its reference clip. The same video document, which was accepted a moment
    // ago, now counts as a second video, and together with the slow file the result is 2 + 4 = 6.
    ASSERT_TRUE(session->GetUndoer()->PostAction(session->CreateInsertVideoAction(video, 0)));
    EXPECT_EQ(utility::CheckInsertDocuments(session, {video, slow}, mismatched).Get(), 6u);
}

// Bit 1 means that the move is impossible and is set in every refusal. The others add the reason:
// 2 armed, 4 locked in time, 8 negative time, 0x10 not an audio track, 0x20 end out of range. A
// locked clip sent to a negative time thus gives 1 + 4 + 8 = 0xd.
TEST_F(InsertionUtilities, CheckMoveAudioClipSaysWhyAClipCannotMove)
{
    const SessionPtr session = Session(48000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr clip = AddClip(session, track, 0, 100);
    const ClipPtr armed = AddClip(session, track, 200, 300);
    const ClipPtr locked = AddClip(session, track, 400, 500);
    armed->ArmForRecord(true);
    locked->SetLockedInTime(true);
    const boost::intrusive_ptr<hbe::Track> video = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video");
    // The master is a valid target as far as this check goes: its row expects no flags, unlike the
    // video track's.
    const boost::intrusive_ptr<hbe::Track> bus = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack();
    // The clip is 100 samples long, which fixes the last two rows: a start 100 below the largest
    // position ends exactly on it and is allowed, a start 99 below would end one past it. The
    // check must notice this without overflowing the sum.
    const struct {
        const char* name;
        SessionPtr session;
        ClipPtr clip;
        boost::intrusive_ptr<hbe::Track> track;
        int64_t time;
        unsigned int flags;
    } cases[] = {
        {"movable", session, clip, track, 10, 0},
        {"onto the master", session, clip, bus, 10, 0},
        {"no session", nullptr, clip, track, 10, 1},
        {"no track, negative time", session, clip, nullptr, -1, 9},
        {"not an audio track", session, clip, video, 10, 0x11},
        {"armed", session, armed, track, 10, 3},
        {"locked", session, locked, track, 10, 5},
        {"locked, negative time", session, locked, track, -1, 0xd},
        {"the end past the largest position", session, clip, track, std::numeric_limits<int64_t>::max() - 99, 0x21},
        {"the end at the largest position", session, clip, track, std::numeric_limits<int64_t>::max() - 100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utility::CheckMoveAudioClip(c.session, c.clip, c.track, c.time).Get(), c.flags) << c.name;
}

// The return value says whether the clip is where it was asked to be, not whether anything was
// posted: a move to its own place succeeds without an undo entry.
TEST_F(InsertionUtilities, MoveAudioClipPostsOneEntryOnlyWhenTheClipMoves)
{
    const SessionPtr session = Session(480000);
    const TrackPtr first = AddTrack(session);
    const TrackPtr second = AddTrack(session);
    const ClipPtr clip = AddClip(session, first, 1000, 2000);
    const auto before = Entries(session);

    EXPECT_FALSE(utility::MoveAudioClip(nullptr, clip, 10));
    EXPECT_FALSE(utility::MoveAudioClip(session, nullptr, 10));
    EXPECT_FALSE(utility::MoveAudioClip(session, clip, -10));
    // Created but never put on a track, so no track can be found for it and the move must be
    // refused.
    const ClipPtr elsewhere = hbe::AudioSourceSequenceClip::CreateClip(0, 10, 0, hbe::AudioFormat(), nullptr);
    EXPECT_FALSE(utility::MoveAudioClip(session, elsewhere, 10)) << "a clip of no track of the session";
    // To its own place: nothing posted.
    EXPECT_TRUE(utility::MoveAudioClip(session, clip, 1000));
    EXPECT_EQ(Entries(session), before);

    // Along its own track, then to another one.
    EXPECT_TRUE(utility::MoveAudioClip(session, clip, 5000));
    EXPECT_EQ(Entries(session), before + 1);
    // The whole clip shifts by 4000, so its length of 1000 is kept.
    EXPECT_EQ(clip->GetStartTime(), 5000);
    EXPECT_EQ(clip->GetEndTime(), 6000);
    EXPECT_TRUE(utility::MoveAudioClip(session, clip, second, 7000));
    EXPECT_EQ(session->GetMultitrackSequence()->TrackForClip(clip), second);
    EXPECT_EQ(clip->GetStartTime(), 7000);
    // Takes back the last move only. Track and time return together, to 5000 on the first track
    // and not to the original 1000.
    session->GetUndoer()->Undo();
    EXPECT_EQ(session->GetMultitrackSequence()->TrackForClip(clip), first);
    EXPECT_EQ(clip->GetStartTime(), 5000);
}

// The right clip moves to 8000 to 18000 and so shares 2000 samples with the left one, which ends
// at 10000. The link is kept on both clips, so both sides must be set by the move and cleared by
// its undo.
TEST_F(InsertionUtilities, AMovedClipOverlappingANeighbourCrossfadesWithIt)
{
    const SessionPtr session = Session(480000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr left = AddClip(session, track, 0, 10000);
    const ClipPtr right = AddClip(session, track, 20000, 30000);
    ASSERT_TRUE(utility::MoveAudioClip(session, right, 8000));
    EXPECT_EQ(right->GetHeadCrossfadeClip(), left);
    EXPECT_EQ(left->GetTailCrossfadeClip(), right);
    session->GetUndoer()->Undo();
    EXPECT_FALSE(right->GetHeadCrossfadeClip());
    EXPECT_FALSE(left->GetTailCrossfadeClip());
}

TEST_F(InsertionUtilities, AMoveOnALongTrackFadesWithItsNewNeighbourAndLeavesItsOldOne)
{
    // Twenty clips of 10,000 samples, 20,000 apart: a move looks only at the clips around where
    // the clip stands and where it goes, and must still find every partner there.
    const SessionPtr session = Session(480000);
    const TrackPtr track = AddTrack(session);
    std::vector<ClipPtr> clips;
    for (int64_t k = 0; k < 20; ++k)
        clips.push_back(AddClip(session, track, k * 20000, k * 20000 + 10000));
    // A reference into the vector, valid because no clip is added to it after this point.
    const ClipPtr& moved = clips[10];

    // Clip 9 covers 180000 to 190000, so the moved clip overlaps its last 2000 samples. Clip 11
    // starts at 220000 and is not reached.
    ASSERT_TRUE(utility::MoveAudioClip(session, moved, 188000));
    EXPECT_EQ(moved->GetHeadCrossfadeClip(), clips[9]);
    EXPECT_EQ(clips[9]->GetTailCrossfadeClip(), moved);

    // Far along the track, into the tail of another clip: the old partner lets go.
    ASSERT_TRUE(utility::MoveAudioClip(session, moved, 348000));
    EXPECT_EQ(moved->GetHeadCrossfadeClip(), clips[17]);
    EXPECT_EQ(clips[17]->GetTailCrossfadeClip(), moved);
    EXPECT_FALSE(clips[9]->GetTailCrossfadeClip());
    // Clip 17 ends at 350000 and clip 18 starts at 360000, so the clip now at 348000 to 358000
    // touches only the former. No clip outside the three involved may have gained a partner on
    // either side.
    for (size_t k = 0; k < clips.size(); ++k)
        if (k != 9 && k != 10 && k != 17)
            EXPECT_FALSE(clips[k]->GetHeadCrossfadeClip() || clips[k]->GetTailCrossfadeClip()) << "clip " << k;

    // Undoes the second move alone: the crossfade with clip 9 must come back and the one with clip
    // 17 must go, even though neither of those clips moved.
    session->GetUndoer()->Undo();
    EXPECT_EQ(moved->GetStartTime(), 188000);
    EXPECT_EQ(clips[9]->GetTailCrossfadeClip(), moved);
    EXPECT_FALSE(clips[17]->GetTailCrossfadeClip());
}

// The flags are 1 for unusable, 2 for another sample rate, 4 for another channel count and 8 for a
// document without video offered to a video clip. That last case also sets 1, giving 9, whereas
// rate and channel count are reported on their own.
TEST_F(InsertionUtilities, CheckRelinkDocumentSaysWhyADocumentCannotTakeAClip)
{
    InstallVideoPlugIn();
    const SessionPtr session = Session(48000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr audioClip = AddClip(session, track, 0, 100);
    const boost::intrusive_ptr<hbe::Clip> videoClip = hbe::VideoClip::Create(nullptr);
    const DocumentPtr stereo = OpenWave(Wav("stereo.wav", 2, 48000, 100));
    const DocumentPtr mono = OpenWave(Wav("mono.wav", 1, 48000, 100));
    const DocumentPtr slow = OpenWave(Wav("slow.wav", 2, 44100, 100));
    const DocumentPtr video = OpenVideo("v.fmov");
    const struct {
        const char* name;
        boost::intrusive_ptr<hbe::Clip> clip;
        DocumentPtr document;
        unsigned int flags;
    } cases[] = {
        {"usable", audioClip, stereo, 0},
        {"no document", audioClip, nullptr, 1},
        {"no clip", nullptr, stereo, 1},
        {"other rate", audioClip, slow, 2},
        {"other channel count", audioClip, mono, 4},
        // An audio clip takes the video's linked audio.
        {"video's linked audio", audioClip, video, 0},
        {"video clip, no video", videoClip, stereo, 9},
        {"video clip, video", videoClip, video, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utility::CheckRelinkDocument(session, c.clip, c.document).Get(), c.flags) << c.name;
    EXPECT_EQ(utility::CheckRelinkDocument(nullptr, audioClip, stereo).Get(), 1u);
}

// Every refusal returns null and must leave the clip without a document. A success returns the
// document that was passed in, which need not be the one the clip ends up linked to.
TEST_F(InsertionUtilities, RelinkDocumentLinksOnlyAUsableDocument)
{
    InstallVideoPlugIn();
    // Installs the lookup from a video to its audio. It is static state shared by all sessions, so
    // the test empties it again at its end.
    app::SessionServices::SetLinkedAudioForVideo(&app::DocumentUtils::GetLinkedAudioForVideoDoc);
    const SessionPtr session = Session(48000);
    const TrackPtr track = AddTrack(session);
    const ClipPtr audioClip = AddClip(session, track, 0, 100);
    const boost::intrusive_ptr<hbe::Clip> videoClip = hbe::VideoClip::Create(nullptr);
    const DocumentPtr stereo = OpenWave(Wav("stereo.wav", 2, 48000, 100));
    const DocumentPtr mono = OpenWave(Wav("mono.wav", 1, 48000, 100));
    // The full list is kept, because the test also needs the linked audio. The video is expected
    // first and its audio second, and the size check guards the indexing below.
    const DocumentList video = Open({Touch("v.fmov")});
    ASSERT_EQ(video.size(), 2u);
    EXPECT_FALSE(utility::RelinkDocument(nullptr, audioClip, stereo));
    EXPECT_FALSE(utility::RelinkDocument(session, nullptr, stereo));
    EXPECT_FALSE(utility::RelinkDocument(session, audioClip, nullptr));
    EXPECT_FALSE(utility::RelinkDocument(session, videoClip, stereo)) << "no video in it";
    // Checked after all the refused calls, so that none of them can have linked something on the
    // way.
    EXPECT_FALSE(session->GetDocumentForClip(audioClip));
    // The channel count is only reported by the check.
    EXPECT_EQ(utility::RelinkDocument(session, audioClip, mono), mono);
    EXPECT_EQ(session->GetDocumentForClip(audioClip), mono);
    // A video stands for its linked audio.
    EXPECT_EQ(utility::RelinkDocument(session, audioClip, video[0]), video[0]);
    // The call returned the video, but the clip is linked to the audio document that belongs to
    // it. This also replaces the mono document from the step before.
    EXPECT_EQ(session->GetDocumentForClip(audioClip), video[1]);
    app::SessionServices::SetLinkedAudioForVideo({});
}

} // namespace
