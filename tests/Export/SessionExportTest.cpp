// Writing a multitrack document as a session file: the record built from its snapshot and state,
// the XMP preparation, the write through the native session module, and what a finished save does
// to the document for each combination of the export flags and export types.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Export/SessionExport.h"
#include "Metadata/Metadata.h"
#include "NativeSessionFixture.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/SessionUIState.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

namespace fs = std::filesystem;
using app::SessionHost;
using app::session::SessionExportFlags;
using InfoPtr = boost::intrusive_ptr<app::session::SessionInfo>;
using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
using hbe::ExportConstants::kExportType_Export;
using hbe::ExportConstants::kExportType_Save;
using hbe::ExportConstants::kExportType_SaveAs;

// Drives session exports through the native handler and compares both the written file and the
// open document with what they were before. The fixture builds one dirty session; Run creates an
// export operation for it, starts it on that session and pumps the main thread until the async
// queues are idle. Status, path, dirty state and history are therefore looked at after the end of
// the save has been handled. ReadBack parses the file into a fresh record, which is checked
// against the document's values or the record the operation kept.
const zvcore::utility::Guid kNative = SessionHost::GetNativeHandlerID(SessionHost::kNativePluginIndex_Native);

// Pumps the main-thread queue, because completion is handled there, and gives up after 20 seconds
// so that a stuck operation cannot hang the test run.
bool Settle()
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil([] { return hbe::AsyncQueueManager::IsIdle(); },
                                                             std::chrono::seconds(20));
}

// Paths and names are compared as UTF-8, so they can be matched with std::string literals and
// print readably when a check fails.
std::string Text(const zvcore::UTF16String& text) { return zvcore::UTF16to8(text); }

class SessionExport : public hvtest::NativeSessionTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the session exists and goes down after the session is
        // released; keep that order.
        NativeSessionTest::SetUp();
        // Two tracks of one clip each, a marker, a selection and a play position.
        session = sessiontest::NewSession(96000, u"Export.hvsx");
        const auto first = sessiontest::AddTrack(session);
        const auto second = sessiontest::AddTrack(session);
        sessiontest::AddClip(session, first, 0, 4800);
        // The last two arguments are start and end, so this clip is 9600 samples long and leaves a
        // gap after the first clip's end at 4800.
        sessiontest::AddClip(session, second, 9600, 19200);
        boost::intrusive_ptr<hbe::Marker> marker(new hbe::Marker);
        marker->SetStartAndLength(4800, 0, false);
        marker->SetName(u"Intro");
        session->GetMarkerContainer()->AddMarkers({marker});
        // Start 1000 and length 2000, with the play position inside at 1500; the round-trip test
        // expects these numbers back from the file.
        session->SetTimeSelection(1000, 2000, app::kCTISync_None, true);
        session->SetPlayPosition(1500, true);
        // The document starts dirty, so a clean state seen later must come from a save.
        session->SetDocumentExplicitlyDirty();
        originalPath = Path();
    }
    void TearDown() override
    {
        // The session is marked ready for close before the last reference held here is dropped,
        // and remaining queued work is drained before the base fixture goes away. The null check
        // covers a SetUp that stopped before making the session.
        if (session)
            session->SetDocumentReadyForClose();
        session.reset();
        EXPECT_TRUE(Settle());
        NativeSessionTest::TearDown();
    }

    // This is the path a save may repoint, so it is read anew on every call instead of being
    // cached.
    std::u16string Path() const { return session->GetAsset()->GetAssetSpecifier()->GetPath(); }
    // Gives null when the asset has no metadata, which one of the tests brings about on purpose.
    boost::intrusive_ptr<hbe::XmpMetadata> Xmp() const
    {
        const auto metadata = session->GetAsset()->GetMetadata();
        return metadata ? metadata->GetXmpMetadata() : nullptr;
    }
    // Without XMP metadata the packet is an empty string, so callers can compare before and after
    // without a null check.
    std::string Packet() const
    {
        std::string packet;
        if (const auto xmp = Xmp())
            xmp->GetPayload(packet);
        return packet;
    }
    size_t HistorySize() const { return session->GetUndoer() ? session->GetUndoer()->size() : 0; }

    /// Makes the operation and runs it as a job of the session, to its finished signal.
    OperationPtr Run(const fs::path& path, hbe::ExportConstants::ExportType type, unsigned flags,
                     const zvcore::utility::Guid& handler = kNative)
    {
        OperationPtr operation = app::session::CreateMTExportOperation(zvcore::UTF8to16(path.string()), session, handler,
                                                                       type, SessionExportFlags(flags), nullptr);
        // A null operation is handed back without a failure recorded here: the unknown-handler
        // test expects it, and the other callers assert on the result themselves.
        if (operation) {
            session->StartAsyncOperation(operation, {}, 50);
            EXPECT_TRUE(Settle());
        }
        return operation;
    }

    // Uses EXPECT because a gtest ASSERT cannot return from a function with a result. A failed
    // read is reported but the record is still returned, so the caller's own checks run on
    // whatever was filled in.
    InfoPtr ReadBack(const fs::path& path)
    {
        InfoPtr info(new app::session::SessionInfo);
        hbe::ExtendedErrorInfo errors;
        EXPECT_EQ(Read(path, info, errors), 0) << path;
        return info;
    }

    sessiontest::SessionPtr session;
    std::u16string originalPath;
};

// The cases share one session and run in order, so each starts from the path, packet and history
// the previous one left.
TEST_F(SessionExport, TheFlagsDecideWhatAFinishedSaveDoesToTheDocument)
{
    // A repointed document takes the written path and becomes clean; redacts is the number of
    // entries the save adds to the undo history.
    struct Case {
        const char* name;
        hbe::ExportConstants::ExportType type;
        unsigned flags;
        bool repointed;
        size_t redacts;
    };
    // In these rows the document follows the file when 0x20 is set, 0x40 is not and the type is
    // not Export. So 0x74 stays a copy although it contains 0x20, and 0x04 alone changes nothing.
    // The one row that adds to the history is the following save that lacks 0x04.
    const Case cases[] = {
        {"a copy", kExportType_Save, 0x74, false, 0},
        {"a copy without 0x20", kExportType_Save, 0x40, false, 0},
        {"a save keeping the metadata", kExportType_Save, 0x24, true, 0},
        {"a save clearing the metadata", kExportType_Save, 0x20, true, 1},
        {"a save as", kExportType_SaveAs, 0x34, true, 0},
        {"an export", kExportType_Export, 0x24, false, 0},
        {"a save not following up", kExportType_Save, 0x04, false, 0},
    };
    // A separate file name for each case, so that an earlier file cannot satisfy the existence
    // check.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that repointed the document left it clean, so it has to be made dirty again
        // before the next one.
        session->SetDocumentExplicitlyDirty();
        const fs::path path = TempFolder() / ("out" + std::to_string(n++) + ".hvsx");
        // Taken inside the loop because the path moves along: the export case starts from
        // out4.hvsx, where the save-as case left the document, and must still be there afterwards.
        const std::u16string pathBefore = Path();
        const std::string packetBefore = Packet();
        const size_t historyBefore = HistorySize();
        const OperationPtr operation = Run(path, c.type, c.flags);
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(Text(Path()), c.repointed ? path.string() : Text(pathBefore));
        EXPECT_EQ(session->IsDirty(app::Document::kDirtyState_Any), !c.repointed);
        // The sizes are unsigned, so a history that shrank would wrap to a huge number and fail
        // here too.
        EXPECT_EQ(HistorySize() - historyBefore, c.redacts);
        if (c.flags & 0x40) // a copy leaves even the document's packet alone
            EXPECT_EQ(Packet(), packetBefore);
    }
}

TEST_F(SessionExport, SaveAsPreparationGivesTheWrittenPacketANewDocumentIdentifier)
{
    ASSERT_TRUE(Xmp());
    // Cuts out the first identifier in the packet: the 8 characters of the prefix and the 36 after
    // it, 44 together. A packet without the prefix gives an empty string.
    auto documentId = [](const std::string& packet) {
        const size_t at = packet.find("xmp.did:");
        return at == std::string::npos ? std::string() : packet.substr(at, 44);
    };
    ASSERT_TRUE(Run(TempFolder() / "first.hvsx", kExportType_Save, 0x24));
    const std::string saved = Text(ReadBack(TempFolder() / "first.hvsx")->metadata.xmpPacket);
    EXPECT_NE(saved.find("application/xml"), std::string::npos);
    ASSERT_TRUE(Run(TempFolder() / "second.hvsx", kExportType_Save, 0x24));
    const std::string again = Text(ReadBack(TempFolder() / "second.hvsx")->metadata.xmpPacket);
    EXPECT_EQ(documentId(again), documentId(saved)); // a save keeps the document's identity
    ASSERT_TRUE(Run(TempFolder() / "third.hvsx", kExportType_SaveAs, 0x34));
    const std::string savedAs = Text(ReadBack(TempFolder() / "third.hvsx")->metadata.xmpPacket);
    // Checked first because an empty identifier would also differ from the saved one and let the
    // next line pass.
    EXPECT_FALSE(documentId(savedAs).empty());
    EXPECT_NE(documentId(savedAs), documentId(saved));
}

TEST_F(SessionExport, TheWrittenFileReadsBackAsTheDocumentsRecord)
{
    const fs::path path = TempFolder() / "Round.hvsx";
    const OperationPtr operation = Run(path, kExportType_SaveAs, 0x34);
    ASSERT_TRUE(operation);
    // The factory returns the base operation type; the record that was written is reachable
    // through the concrete one.
    const auto* exported = dynamic_cast<app::ExportMultitrackOperation*>(operation.get());
    ASSERT_TRUE(exported);
    const InfoPtr written = exported->GetSessionInfo();
    const InfoPtr read = ReadBack(path);
    // Compares the two records as whole trees. The literal values below are still needed, because
    // both records could agree on a wrong value.
    EXPECT_EQ(hvtest::Tree(*read), hvtest::Tree(*written));
    // The record is named after the target file, not after Export.hvsx, the name the session was
    // created with.
    EXPECT_EQ(Text(read->name), "Round.hvsx");
    EXPECT_EQ(read->state.selectionStart, 1000);
    EXPECT_EQ(read->state.selectionLength, 2000);
    EXPECT_EQ(read->state.playPosition, 1500);
    EXPECT_EQ(read->markers.size(), 1u);
    EXPECT_FALSE(read->metadata.xmpPacket.empty());
    // Summed over the tracks, so the check does not depend on which track holds which clip: one on
    // each of two gives 2.
    size_t clips = 0;
    for (const auto& track : read->audioTracks)
        clips += track->clips.size();
    EXPECT_EQ(clips, 2u);
}

TEST_F(SessionExport, TheTimeFormatGivesTheTimeDisplayFlagsAndTheViewStateIsOptional)
{
    struct Case {
        int format;
        bool first;
        bool second;
    };
    session->SetFollowTimeDefaults(false);
    // Formats 13 and 4 set both flags, 14 and 3 the first alone, and 5 neither.
    for (const Case& c : {Case{13, true, true}, Case{14, true, false}, Case{5, false, false}, Case{4, true, true},
                          Case{3, true, false}}) {
        SCOPED_TRACE(c.format);
        session->SetTimeInfo(zvmediatypes::utility::TimecodeFormat(c.format), 30, 25);
        std::map<zvcore::utility::Guid, unsigned> ids;
        const InfoPtr info = app::session::CreateSessionInfo(session, ids, SessionExportFlags(0x04), nullptr, nullptr);
        EXPECT_EQ(int(info->state.timecodeFormat), c.format);
        EXPECT_EQ(info->state.timeFlag1, c.first);
        EXPECT_EQ(info->state.timeFlag2, c.second);
        EXPECT_EQ(info->state.timeValue1, 30);
        EXPECT_EQ(info->state.timeValue2, 25);
        EXPECT_FALSE(info->state.followsTimeDefaults);
        // Without a view state the record's view keeps its defaults.
        EXPECT_EQ(info->state.viewStart, 0);
        EXPECT_EQ(info->state.viewLength, 0);
        EXPECT_EQ(info->state.trackControlsWidth, 0);
    }
    boost::intrusive_ptr<app::session::SessionUIState> view(new app::session::SessionUIState);
    view->SetViewLeft(100);
    view->SetViewLength(5000);
    view->SetTrackControlsWidth(240);
    view->SetVerticalScrollOffset(7);
    std::map<zvcore::utility::Guid, unsigned> ids;
    // With a view state passed in, its four values land in the record; the calls above passed null
    // and kept the zeros.
    const InfoPtr info = app::session::CreateSessionInfo(session, ids, SessionExportFlags(0), view, nullptr);
    EXPECT_EQ(info->state.viewStart, 100);
    EXPECT_EQ(info->state.viewLength, 5000);
    EXPECT_EQ(info->state.trackControlsWidth, 240);
    EXPECT_EQ(info->state.verticalScrollOffset, 7);

    // A null session still gives a record, with no audio tracks, so the result can be
    // dereferenced; GetSessionState gives nothing for a null session even when the other arguments
    // are valid.
    EXPECT_TRUE(app::session::CreateSessionInfo(nullptr, ids, SessionExportFlags(0), view, nullptr)->audioTracks.empty());
    EXPECT_FALSE(app::session::GetSessionState(nullptr, view, app::CreateEditSession(info, {})));
}

TEST_F(SessionExport, AnUnknownHandlerGivesNoOperationAndLeavesTheDocument)
{
    const fs::path path = TempFolder() / "Unknown.hvsx";
    // A freshly created Guid matches no registered handler, so no operation is made and Run has
    // nothing to start.
    EXPECT_FALSE(Run(path, kExportType_Save, 0x24, zvcore::utility::Guid::Create()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Path(), originalPath);
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(SessionExport, AnAssetWithoutMetadataIsWrittenWithoutAPacket)
{
    session->GetAsset()->SetMetadata(nullptr);
    // One run as a copy and one as a save that repoints the document, since both have to cope with
    // missing metadata. The files are named bare116 and bare36, the flags in decimal.
    for (unsigned flags : {0x74u, 0x24u}) {
        SCOPED_TRACE(flags);
        const fs::path path = TempFolder() / ("bare" + std::to_string(flags) + ".hvsx");
        const OperationPtr operation = Run(path, kExportType_Save, flags);
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        EXPECT_TRUE(ReadBack(path)->metadata.xmpPacket.empty());
    }
}

TEST_F(SessionExport, AFailedWriteLeavesTheDocumentAndTheOldFile)
{
    const fs::path old = TempFolder() / "Old.hvsx";
    // This save repoints the document to Old.hvsx, so that path, not originalPath, is the one the
    // failed save must leave in place.
    ASSERT_TRUE(Run(old, kExportType_Save, 0x24));
    const std::string oldBytes = hvtest::ReadFile(old);
    // The successful save left the document clean; without this the dirty check at the end would
    // fail.
    session->SetDocumentExplicitlyDirty();
    // A folder nobody can write into, the superuser included: its place is taken by a file.
    const fs::path blocked = hvtest::WriteFile(TempFolder() / "blocked", "not a folder");
    const OperationPtr operation = Run(blocked / "T.hvsx", kExportType_SaveAs, 0x34);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(Path()), old.string());
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(hvtest::ReadFile(old), oldBytes);
}

TEST_F(SessionExport, ADocumentClosedWhileItsSaveRunsIsNotReached)
{
    const fs::path path = TempFolder() / "Closed.hvsx";
    const OperationPtr operation = app::session::CreateMTExportOperation(
        zvcore::UTF8to16(path.string()), session, kNative, kExportType_SaveAs, SessionExportFlags(0x30), nullptr);
    ASSERT_TRUE(operation);
    // Closed after the operation was made but before it starts. The operation is then started
    // directly instead of through Run, which would go through the session.
    session->SetDocumentReadyForClose();
    // The write itself goes on; its end finds the document closed.
    EXPECT_TRUE(operation->ProcessStart(false));
    EXPECT_TRUE(Settle());
    EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // The flags include 0x20 without 0x40, which repoints an open document in the flag table; here
    // path and dirty state must stay as they were.
    EXPECT_EQ(Path(), originalPath);
    EXPECT_TRUE(session->IsDirty(app::Document::kDirtyState_Any));
}

} // namespace
