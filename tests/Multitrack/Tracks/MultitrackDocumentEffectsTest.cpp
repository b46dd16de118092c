// Effects put into the racks the rack mode addresses, in one undo step, and the recording hooks
// that keep a recording's document flushed for crash recovery.

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Constants/PropertyListKeys.h"
#include "Document/DocumentManager.h"
#include "MultitrackDocumentTestAccess.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Racks/EffectsRackContext.h"
#include "Recovery/CrashRecoveryManager.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvundo/Action.h"

namespace {

using namespace sessiontest;
using app::EffectsRackContext;
using FilterList = std::vector<boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>>;

class MultitrackDocumentEffects : public ::testing::Test {
protected:
    // The rack mode and the favorite flag are both process-wide. A flag left on would make later
    // tests apply their effects outside the history.
    void TearDown() override
    {
        EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Track);
        hbe::AudioHvCompRack::SetIsFavoriteEditMode(false);
    }

    // Takes every slot, so the rack has no free one. An assertion failing in here returns from
    // this helper only, not from the test that called it.
    static void Fill(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack)
    {
        for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
            ASSERT_TRUE(rack->SetSlotInfo(slot, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.Amplify", {}, true)));
    }
    static int Serial(const SessionPtr& session) { return session->GetUndoer()->GetCurSerialNumber(); }
};

TEST_F(MultitrackDocumentEffects, AnEffectGoesIntoEachAddressedRackWithAFreeSlotInOneEntry)
{
    const SessionPtr session = NewSession(1000);
    // The session is not the active document, yet the racks it addresses follow the context's mode
    // of the moment.
    EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Clip);
    const TrackPtr track = AddTrack(session);
    const ClipPtr full = AddClip(session, track, 0, 100), free = AddClip(session, track, 200, 300);
    Fill(full->GetOrCreateAudioHvCompRack());
    // Slot 0 is taken here, so the next free slot is 1, which tells a search for a free slot from
    // a plain write to the first.
    ASSERT_TRUE(free->GetOrCreateAudioHvCompRack()->SetSlotInfo(0, hbe::AudioHvCompRack::CreateSlotInfo(u"hv.AnalogDelay", {}, true)));
    session->GetClipSelectionManager()->ReplaceSelection({full, free}, true);
    ASSERT_EQ(session->GetAllEffectsRacksForCurrentMode().size(), 2u);

    // The question and the action differ: this is true only if each addressed rack has room, while
    // adding below still serves the racks that do and skips the full one.
    EXPECT_FALSE(session->CanAddEffectToNextFreeSlot(u"hv.Amplify")) << "one rack is full";
    const int serial = Serial(session);
    FilterList added;
    session->AddEffectToNextFreeSlot(u"hv.Amplify", added);
    ASSERT_EQ(added.size(), 1u);
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = free->GetAudioHvCompRack();
    EXPECT_EQ(rack->GetSlotEffect(1), added[0]) << "the next free slot";
    EXPECT_EQ(Serial(session), serial + 1) << "one entry";
    const auto entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"Add Amplify");
    EXPECT_EQ(entry->GetActionType(), u"A;Effects");
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_FALSE(rack->GetSlotEffect(1));
    EXPECT_TRUE(rack->GetSlotEffect(0)) << "the delay stays";

    // Track racks: every selected track.
    EffectsRackContext::GetInstance().SetMultitrackMode(EffectsRackContext::kMultitrackMode_Track);
    const TrackPtr other = AddTrack(session);
    session->GetTrackSelectionManager()->ReplaceSelection({track, other}, true);
    EXPECT_TRUE(session->CanAddEffectToNextFreeSlot(u"hv.Amplify"));
    // Emptied so that the count below covers the second call alone.
    added.clear();
    session->AddEffectToNextFreeSlot(u"hv.AnalogDelay", added);
    ASSERT_EQ(added.size(), 2u);
    // The effects come back in the order of the selection, one for each rack.
    EXPECT_EQ(track->GetAudioHvCompRack()->GetSlotEffect(0), added[0]);
    EXPECT_EQ(other->GetAudioHvCompRack()->GetSlotEffect(0), added[1]);
    // The entry is named after the effect's display name, with a space, and not after its
    // identifier.
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction()->GetActionString(), u"Add Analog Delay");
    session->SetDocumentReadyForClose(); // the history's restorers hold the session
}

TEST_F(MultitrackDocumentEffects, AnUnknownEffectOrAFavoriteBeingEditedPostsNothing)
{
    const SessionPtr session = NewSession(1000);
    const TrackPtr track = AddTrack(session);
    session->GetTrackSelectionManager()->ReplaceSelection({track}, true);
    const int serial = Serial(session);
    FilterList added;
    // An identifier that no effect answers to must leave all three alone: the returned list, the
    // rack and the history.
    session->AddEffectToNextFreeSlot(u"no.SuchEffect", added);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(track->GetAudioHvCompRack()->Empty());
    EXPECT_EQ(Serial(session), serial);

    // While a favorite is edited, the effect goes straight into the rack, already powered, and no
    // undo entry is made for it.
    hbe::AudioHvCompRack::SetIsFavoriteEditMode(true);
    session->AddEffectToNextFreeSlot(u"hv.Amplify", added);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(track->GetAudioHvCompRack()->GetSlotEffect(0), added[0]) << "applied at once";
    EXPECT_TRUE(track->GetAudioHvCompRack()->IsSlotPowered(0));
    EXPECT_EQ(Serial(session), serial) << "outside the history";
    const SessionPtr none = NewSession(0, u"/s/Empty.hvsx");
    // A new session starts with a track selected, so the selection has to be emptied to reach the
    // case where no rack is addressed. The answer is then no, although no rack is full either.
    none->GetTrackSelectionManager()->ReplaceSelection({}, true);
    EXPECT_FALSE(none->CanAddEffectToNextFreeSlot(u"hv.Amplify")) << "no rack addressed";
    session->SetDocumentReadyForClose();
}

class MultitrackRecordingHooks : public ::testing::Test {
protected:
    // Points the process-wide recovery manager at this test's own folder, so that the copies it
    // writes can be found and read.
    void SetUp() override
    {
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery_.Path().string())));
    }
    // Runs before the fixture's members are destroyed, so the manager lets go of the folder before
    // the folder is deleted.
    void TearDown() override { app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir()); }

    /// Whether the document's copy in the recovery folder holds a recording now.
    bool RecordHoldsRecording(const boost::intrusive_ptr<app::WaveDocument>& document) const
    {
        // Looks through all the files instead of relying on how the manager names them or lays
        // them out.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(recovery_.Path())) {
            if (!entry.is_regular_file())
                continue;
            const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
            const zvcore::proplist::PropList* list = reader.GetRecoveryPropList();
            zvcore::UTF16String id;
            bool recording = false;
            // A file may yield no property list, hence the null check first. Type and id together
            // pick out this document among whatever else lies in the folder.
            if (list && reader.GetTypeIdentifier() == u"WaveDocument" && list->GetValue(app::kRecoveryKey_UniqueID, id) &&
                id == document->GetUniqueDocID().AsString())
                return list->GetValue(app::kRecoveryKey_IsRecording, recording) && recording;
        }
        // False also means that the document has no copy at all, so a false answer alone does not
        // show that a copy was written.
        return false;
    }

    hvtest::TempDir recovery_;
};

TEST_F(MultitrackRecordingHooks, ARecordedFileChangeFlushesTheRecordingDocumentUntilTheConnectionsAreCleared)
{
    const SessionPtr session = NewSession(48000);
    const ClipPtr clip = AddClip(session, AddTrack(session), 0, 1000);
    // The creator returns a more general document, so the cast finds the wave document. The new
    // pointer takes its own reference before the temporary one goes at the end of the statement.
    const boost::intrusive_ptr<app::WaveDocument> document(dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::CreateNew(u"Take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false).get()));
    ASSERT_TRUE(document);
    const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file =
        hbe::afs::AudioFileSystem::AudioFileCreateNormal(48000, zvmediatypes::CreateStereoChannelLayout());
    ASSERT_TRUE(file);

    session->FlushDocForRecordingClip(clip, document);
    EXPECT_FALSE(RecordHoldsRecording(document)) << "a clip without a recorded file flushes nothing";
    // From here on the session listens to the clip, and setting its recorded file is enough to
    // flush the document.
    app::MultitrackDocumentTestAccess::WatchRecordingClip(*session, clip, document);
    clip->SetRecordedVirtualAudioFile(file);
    EXPECT_TRUE(RecordHoldsRecording(document));

    // The copy on disk still says that it holds a recording. It has to be overwritten by the plain
    // flush that follows, or a stale true would hide whether the last change flushed again.
    session->ClearClipsRecordingStartedConnections();
    document->FlushForCrashRecovery(); // a plain copy: no recording in it
    ASSERT_FALSE(RecordHoldsRecording(document));
    clip->SetRecordedVirtualAudioFile(file);
    EXPECT_FALSE(RecordHoldsRecording(document)) << "nothing is connected any more";
    // Either argument may be null; the call must then return without flushing.
    session->FlushDocForRecordingClip(nullptr, document);
    session->FlushDocForRecordingClip(clip, nullptr);
    document->SetDocumentReadyForClose();
}

} // namespace
