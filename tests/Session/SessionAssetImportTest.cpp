// Finding and opening the files a session lists, with files written by the tests beside a session
// file in a temporary folder and opened through the document manager as the editor opens them.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Multitrack/Document/MultitrackDocument.h"
#include "OpenTestSupport.h"
#include "Session/SessionOpener.h"
#include "SessionRecords/ClipRecords.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInterfaces.h"
#include "SessionRecords/TrackRecords.h"
#include "Constants/TypeIdentifiers.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"

namespace {

namespace fs = std::filesystem;
using app::session::SessionOpener;
using namespace app::session;
template <class T>
using Ptr = boost::intrusive_ptr<T>;

/// A session record built line by line.
class Record {
public:
    Record() : info_(new SessionInfo) {}

    // Returns the entry after adding it, so a test can set further fields such as documentId or
    // privateSettings on the object the session already holds.
    Ptr<WaveFileInfo> File(uint32_t id, const std::string& path)
    {
        Ptr<WaveFileInfo> file(new WaveFileInfo);
        file->fileId = id;
        file->path = zvcore::UTF8to16(path);
        info_->files.push_back(file);
        return file;
    }
    // Each call adds a track of its own holding one clip. The type comes in as an int so that a
    // test can also pass a plain 0.
    void AudioClip(uint32_t fileId, int trackType = kTrackType_AudioClip)
    {
        Ptr<AudioTrackInfo> track(new AudioTrackInfo);
        track->trackType = TrackType(trackType);
        track->clips.push_back(Clip(fileId));
        info_->audioTracks.push_back(track);
    }
    void VideoClip(uint32_t fileId, size_t trackIndex = 0)
    {
        // Fills the list with empty tracks up to the index, so VideoClip(3, 1) after VideoClip(2)
        // adds one second track, while calls with the default index all put their clips on track
        // 0.
        while (info_->videoTracks.size() <= trackIndex)
            info_->videoTracks.push_back(new VideoTrackInfo);
        info_->videoTracks[trackIndex]->clips.push_back(Clip(fileId));
    }
    SessionOpener::SessionQuery Query() const { return app::CreateQuerySession(info_, {}); }

private:
    static Ptr<ClipInfo> Clip(uint32_t fileId)
    {
        // Only the file id is set, since the import tests tie a clip to its file by that alone;
        // the other fields stay as ClipInfo creates them.
        Ptr<ClipInfo> clip(new ClipInfo);
        clip->fileId = fileId;
        return clip;
    }
    Ptr<SessionInfo> info_;
};

// Places each session at S/Mix.hvsx in the temporary folder, so that "beside the session" means
// inside S and a file can also be put outside it. The opener member keeps what Import leaves
// behind, which a test reads afterwards.
class SessionAssetImport : public opentest::OpenTest {
protected:
    fs::path SessionFolder() const { return folder_.Path() / "S"; }
    zvcore::filesupport::File SessionFile() const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16((SessionFolder() / "Mix.hvsx").string()));
    }
    /// A WAV at `relative` under the temporary folder, its folders made.
    std::string WavAt(const std::string& relative) const
    {
        // The parent folders must exist before the WAV is written; nothing happens when they are
        // already there, so several files can share one folder.
        fs::create_directories((folder_.Path() / relative).parent_path());
        return Wav(relative);
    }

    /// Sorts the record's files by use and imports them with the session file "S/Mix.hvsx".
    uint32_t Import(const Record& record, SessionOpener::DocumentMap& documents,
                    SessionOpener::FileErrors* results = nullptr)
    {
        std::set<uint32_t> audio, video;
        const SessionOpener::SessionQuery query = record.Query();
        // Has to run before ImportAssets, which takes the two sets to tell how each file is used.
        // Both calls get the same query, so the ids agree. A file in neither set is used by no
        // clip.
        SessionOpener::GetAssetImportTypes(query, audio, video);
        return opener.ImportAssets(query, audio, video, SessionFile(), documents, results);
    }

    /// The path of the file a document was opened from.
    static std::string PathOf(const opentest::DocumentPtr& document)
    {
        // Any null along the way gives an empty string, so a file that did not open shows up as a
        // failed comparison instead of a crash.
        Ptr<app::Asset> asset = document ? document->GetAsset() : nullptr;
        Ptr<app::AssetSpecifier> specifier = asset ? asset->GetAssetSpecifier() : nullptr;
        return specifier ? zvcore::UTF16to8(specifier->GetPath()) : "";
    }

    size_t CountOfType(const zvcore::utility::Guid& type) { return manager.GetDocumentsForType(type).size(); }

    SessionOpener opener;
};

// Each row stores one path in a record with a single file, imports it and checks which of the WAVs
// on disk was opened. Rows get their own folder and opener, so that a file from an earlier row
// cannot satisfy a later one.
TEST_F(SessionAssetImport, StoredPathsAreLookedForInTheirOrder)
{
    // A row often writes several files that could match, so foundAt shows which place is tried
    // first and not merely that something was found.
    struct Case {
        const char* what;
        std::string stored;             // "{root}" is the case's folder, which holds S/Mix.hvsx
        std::vector<std::string> files; // WAVs under the case's folder
        std::string fifo;               // a FIFO under the case's folder
        std::string foundAt;            // under the case's folder; empty: not found
    };
    // For example, {root}/old/P/Media/a.wav is gone, so S/P/Media/a.wav is tried before
    // S/Media/a.wav and S/a.wav. In the leading backslash row, the first file is one whose name
    // itself contains backslashes, as POSIX allows; it must not be picked just because the stored
    // text was appended to the folder. The two rows with ".." both lead to Other/a.wav beside S,
    // but only the path that begins with ".." may reach it.
    const Case cases[] = {
        {"an absolute path that exists", "{root}/elsewhere/a.wav", {"elsewhere/a.wav", "S/a.wav"}, "", "elsewhere/a.wav"},
        {"an absolute path gone, the name beside the session", "{root}/gone/a.wav", {"S/a.wav"}, "", "S/a.wav"},
        {"a leading slash: the folder under the session's first", "/Media/a.wav", {"S/Media/a.wav", "S/a.wav"}, "",
         "S/Media/a.wav"},
        {"a relative path under the session's folder", "Media/a.wav", {"S/Media/a.wav", "S/a.wav"}, "", "S/Media/a.wav"},
        {"a leading backslash: only the last component", "\\Media\\a.wav", {"S/\\Media\\a.wav", "S/a.wav"}, "",
         "S/a.wav"},
        {"a path of another system: its last component", "C:\\Audio\\a.wav", {"S/a.wav"}, "", "S/a.wav"},
        {"a FIFO at the stored path is passed over", "{root}/pipe/a.wav", {"S/a.wav"}, "pipe/a.wav", "S/a.wav"},
        {"a normalised relative path may go up", "../Other/a.wav", {"Other/a.wav"}, "", "Other/a.wav"},
        {"a plain relative path does not climb out", "Media/../../Other/a.wav", {"Other/a.wav"}, "", ""},
        {"a last component of \"..\" names no file", "{root}/gone/..", {"S/a.wav"}, "", ""},
        // A project folder moved or copied: the stored path's trailing parts under the session's
        // folder, longest first.
        {"a moved project: the longest trailing part first", "{root}/old/P/Media/a.wav",
         {"S/P/Media/a.wav", "S/Media/a.wav", "S/a.wav"}, "", "S/P/Media/a.wav"},
        {"a moved project: its media folder beside the session", "{root}/old/P/Media/a.wav",
         {"S/Media/a.wav", "S/a.wav"}, "", "S/Media/a.wav"},
        {"a moved copy with its media", "{root}/old/T_CopiedFiles/a.wav", {"S/T_CopiedFiles/a.wav"}, "",
         "S/T_CopiedFiles/a.wav"},
        {"a path of another system: its media folder", "C:\\Users\\me\\P\\Media\\a.wav", {"S/Media/a.wav", "S/a.wav"},
         "", "S/Media/a.wav"},
        {"a trailing part is never looked for outside the folder", "{root}/old/Other/a.wav", {"Other/a.wav"}, "", ""},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = "case" + std::to_string(row++);
        // S is made even for rows that put no file in it: without the folder, the file system
        // could not resolve S/../Other/a.wav.
        fs::create_directories(folder_.Path() / root / "S");
        for (const std::string& file : c.files)
            WavAt(root + "/" + file);
        if (!c.fifo.empty()) {
            // mkfifo does not create folders, so the parent comes first. Opening a FIFO for
            // reading normally blocks until a writer appears, so an opener that did not pass it
            // over could hang the test.
            fs::create_directories((folder_.Path() / root / c.fifo).parent_path());
            ASSERT_EQ(::mkfifo((folder_.Path() / root / c.fifo).c_str(), 0600), 0);
        }
        std::string stored = c.stored;
        // The temporary folder is known only at run time, so the six characters of "{root}" are
        // replaced here. Only a leading marker counts; relative paths and those of another system
        // stay as written.
        if (stored.rfind("{root}", 0) == 0)
            stored.replace(0, 6, (folder_.Path() / root).string());

        Record record;
        record.File(1, stored);
        SessionOpener caseOpener;
        // Both sets stay empty, so the file is used by no clip. It is still looked for, and still
        // counted when it is missing.
        std::set<uint32_t> audio, video;
        SessionOpener::DocumentMap documents;
        const zvcore::filesupport::File session(zvcore::UTF8to16((folder_.Path() / root / "S" / "Mix.hvsx").string()));
        const uint32_t missing = caseOpener.ImportAssets(record.Query(), audio, video, session, documents, nullptr);
        if (c.foundAt.empty()) {
            EXPECT_EQ(missing, 1u);
            EXPECT_TRUE(documents.empty());
        } else {
            EXPECT_EQ(missing, 0u);
            // If the id is absent, the index operator adds a null document, for which PathOf gives
            // an empty string, and the comparison fails with both paths shown.
            EXPECT_EQ(PathOf(documents[1]), (folder_.Path() / root / c.foundAt).string());
        }
        // The opener keeps the path as the session stored it, not the place where the file was
        // found, and keeps it for files that were not found too.
        EXPECT_EQ(caseOpener.GetFilePathsByID().at(1), zvcore::UTF8to16(stored));
        // Closes the row's documents so the next row starts with none open. The list is a copy of
        // the manager's range, because removing documents while walking that range would disturb
        // it.
        manager.RemoveDocuments(opentest::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
    }
}

TEST_F(SessionAssetImport, FilesAreCountedMappedAndListedByUse)
{
    // This call also creates S, into which bad.wav is written next.
    const std::string unused = WavAt("S/unused.wav");
    const std::string bad = (SessionFolder() / "bad.wav").string();
    hvtest::WriteFile(bad, "not a sound file at all");
    const std::string other = WavAt("S/other.wav");
    const opentest::DocumentPtr open = OpenOne(WavAt("S/open.wav"));
    ASSERT_TRUE(open);
    const opentest::DocumentPtr plain = OpenOne(WavAt("S/plain.wav"));
    ASSERT_TRUE(plain);

    Record record;
    record.File(1, unused);                           // used by no clip, present
    record.File(2, (SessionFolder() / "gone.wav").string()); // used by no clip, missing
    record.File(3, (SessionFolder() / "lost.wav").string()); // used by a clip, missing
    record.AudioClip(3);
    // The path names other.wav but the id is that of the document opened from open.wav, so the
    // expectation on file 4 below shows that the id wins over the path.
    record.File(4, other)->documentId = open->GetUniqueDocID(); // an open document stands for it
    record.File(5, bad);                              // found, fails to open
    record.AudioClip(5);
    record.File(6, "");                               // no path
    record.File(7, "plain.wav")->privateSettings = u"quality=9"; // no open document has these
    record.AudioClip(7);
    const size_t listedBefore = Listed().size();

    SessionOpener::FileErrors results;
    SessionOpener::DocumentMap documents;
    documents[99] = plain; // replaced as a whole
    // The two are files 2 and 3, whose paths lead nowhere. bad.wav was found, so its failure is
    // reported in the results and not counted here, and file 6 has no path to look for.
    EXPECT_EQ(Import(record, documents, &results), 2u);

    EXPECT_EQ(PathOf(documents[1]), unused);
    // Uses count for absent ids, because the index operator would insert the very entry being
    // checked for.
    EXPECT_EQ(documents.count(2), 0u);
    EXPECT_EQ(documents.count(3), 0u);
    EXPECT_EQ(documents[4], open);
    EXPECT_EQ(documents.count(5), 0u);
    EXPECT_EQ(documents.count(6), 0u);
    EXPECT_EQ(documents[7], plain);
    EXPECT_EQ(documents.count(99), 0u);
    // Only the unused file opened: other.wav has its open document, plain.wav was open already.
    EXPECT_EQ(Listed().size(), listedBefore + 1);

    // These are files 1 and 2. File 4 has no clip either, but an open document stands for it, so
    // it is not listed. The size is asserted because the next lines index into the list.
    ASSERT_EQ(opener.GetUnreferencedFiles().size(), 2u);
    EXPECT_EQ(opener.GetUnreferencedFiles()[0]->GetPath(), zvcore::UTF8to16(unused));
    // The missing file is in both lists as the same object, after the one that was found.
    EXPECT_EQ(opener.GetUnreferencedFiles()[1], opener.GetMissingUnreferencedFiles().at(0));
    EXPECT_EQ(opener.GetMissingUnreferencedFiles().size(), 1u);
    // Every file with a path is known to the clip builder, the one resolved to its document too.
    std::vector<uint32_t> withPath;
    for (const auto& [id, path] : opener.GetFilePathsByID())
        withPath.push_back(id);
    EXPECT_EQ(withPath, (std::vector<uint32_t>{1, 2, 3, 4, 5, 7}));
    // Looks the entry up by its full path, so the check does not depend on how many results there
    // are or on their order.
    const auto failed = std::find_if(results.begin(), results.end(), [&](const auto& result) {
        return zvcore::UTF16to8(result.first.FullPath()) == bad;
    });
    ASSERT_NE(failed, results.end());
    EXPECT_TRUE(failed->second.HasError());

    // No result vector: the same import, nothing to report into.
    SessionOpener again;
    SessionOpener::DocumentMap second;
    std::set<uint32_t> audio, video;
    SessionOpener::GetAssetImportTypes(record.Query(), audio, video);
    // The files are open by now, yet a new opener gives the same count and maps file 1 to the
    // document that is already there.
    EXPECT_EQ(again.ImportAssets(record.Query(), audio, video, SessionFile(), second, nullptr), 2u);
    EXPECT_EQ(second[1], documents[1]);

    // A copy of the opener holds what the import left in it.
    const SessionOpener copy(opener);
    EXPECT_EQ(copy.GetFilePathsByID(), opener.GetFilePathsByID());
    EXPECT_EQ(copy.GetUnreferencedFiles(), opener.GetUnreferencedFiles());
    EXPECT_EQ(copy.GetMissingUnreferencedFiles(), opener.GetMissingUnreferencedFiles());
    // Created empty first, so that the next line goes through copy assignment and not the copy
    // constructor tested above.
    SessionOpener assigned;
    assigned = opener;
    EXPECT_EQ(assigned.GetFilePathsByID(), opener.GetFilePathsByID());
}

TEST_F(SessionAssetImport, EachListOpensWithTheMediaItsClipsUse)
{
    fs::create_directories(SessionFolder());
    // All three containers are written with the same settings, so any difference in how they open
    // comes from the clips that use them.
    for (const char* name : {"both.mp4", "video.mp4", "audio.mp4"})
        ASSERT_TRUE(mediatest::WriteContainer((SessionFolder() / name).string(), {"mp4", 15, true}));
    const std::string wav = WavAt("S/take.wav");
    Record record;
    // Listed as rest, video-only, audio-only: opened audio-only, video-only, rest.
    record.File(1, (SessionFolder() / "both.mp4").string());
    record.AudioClip(1);
    record.VideoClip(1);
    record.File(2, (SessionFolder() / "video.mp4").string());
    record.VideoClip(2);
    record.File(3, (SessionFolder() / "audio.mp4").string());
    record.AudioClip(3);
    record.File(4, wav);
    record.AudioClip(4);

    SessionOpener::DocumentMap documents;
    EXPECT_EQ(Import(record, documents), 0u);
    // Work queued by the import must finish before the list of documents is read.
    EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    // Named by their display names: the audio of a container is a wave document of its own.
    std::vector<std::string> order;
    // The type is added to the name because one container can yield both a video and a wave
    // document.
    for (const opentest::DocumentPtr& document : Listed())
        order.push_back(opentest::NameOf(document) + (document->GetType() == app::kVideoDocumentID ? " video" : " wave"));
    std::vector<std::string> expected = {"audio_audio wave", "take.wav wave", "video.mp4 video", "both.mp4 video",
                                         "both_audio wave"};
    // The linked pair of one file may be listed in either order.
    if (order.size() == 5 && order[3] == expected[4])
        std::swap(order[3], order[4]);
    EXPECT_EQ(order, expected);
    ASSERT_TRUE(documents[1] && documents[2] && documents[4]);
    // File 1 opened as two documents, but its id maps to the video one.
    EXPECT_EQ(documents[1]->GetType(), app::kVideoDocumentID);
    EXPECT_EQ(documents[2]->GetType(), app::kVideoDocumentID);
    EXPECT_EQ(documents[4]->GetType(), app::kWaveDocumentID);
}

// The clip on the bus track counts as well: of the audio clips 1, 5 and 6, only 5 is left out,
// because its track has type 0.
TEST(SessionAssetImportTypes, OnlyClipTracksAndTheFirstVideoTrackCount)
{
    Record record;
    record.AudioClip(1);
    record.AudioClip(5, 0); // a track of type 0 holds no clips that play
    record.AudioClip(6, kTrackType_Bus);
    record.VideoClip(2);
    record.VideoClip(3, 1); // a second video track is not played
    // The sets start with an id that no clip uses, to show that old contents are cleared and not
    // added to.
    std::set<uint32_t> audio = {42}, video = {42};
    SessionOpener::GetAssetImportTypes(record.Query(), audio, video);
    EXPECT_EQ(audio, (std::set<uint32_t>{1, 6}));
    EXPECT_EQ(video, (std::set<uint32_t>{2}));
    // An empty query also clears both sets, which still hold the ids from the call before.
    SessionOpener::GetAssetImportTypes({}, audio, video);
    EXPECT_TRUE(audio.empty() && video.empty());
}

TEST(SessionOfflineClips, AnOfflineClipGetsItsFilesSpecifierAndTitle)
{
    // This test has no fixture, so it registers the thread itself before creating a document.
    zvcore::threads::RegisterMainThread();
    Ptr<app::MultitrackDocument> document(app::MultitrackDocument::Create(nullptr));
    const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000);
    // A clip without a source sequence is offline; the other clip gets an empty sequence, which is
    // enough to make it online.
    const SessionOpener::ClipPtr offline = hbe::AudioSourceSequenceClip::CreateClip(0, 100, 0, format, nullptr);
    const SessionOpener::ClipPtr online = hbe::AudioSourceSequenceClip::CreateClip(
        0, 100, 0, format, hbe::AudioSourceSequence::CreateEmpty(u"take", format));
    ASSERT_TRUE(offline->IsOffline());
    ASSERT_FALSE(online->IsOffline());
    Record record;
    // A second file with a lower id, so that taking the first entry instead of looking up id 4
    // would give the wrong title and path.
    record.File(3, "/elsewhere/other.wav");
    record.File(4, "/media/Take 1.wav");

    // Two cases that must register nothing: an offline clip whose id 9 is not in the record, and a
    // known id given with a clip that is online. Both return an empty title.
    EXPECT_EQ(SessionOpener::RegisterOfflineClipFile(offline, 9, record.Query(), document), u"");
    EXPECT_EQ(SessionOpener::RegisterOfflineClipFile(online, 4, record.Query(), document), u"");
    std::map<SessionOpener::ClipPtr, Ptr<app::AssetSpecifier>> registered;
    document->GetClipToOfflineSpecifierMap(registered);
    EXPECT_TRUE(registered.empty());

    // The title is the file name without folder or extension, while the registered specifier keeps
    // the full stored path.
    EXPECT_EQ(SessionOpener::RegisterOfflineClipFile(offline, 4, record.Query(), document), u"Take 1");
    document->GetClipToOfflineSpecifierMap(registered);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[offline]->GetPath(), u"/media/Take 1.wav");
    document->SetDocumentReadyForClose();
}

TEST(SessionOpenerObject, ANewOpenerIsEmptyWithNoMasterTrack)
{
    const SessionOpener opener;
    EXPECT_EQ(opener.GetMasterTrackID(), -1);
    EXPECT_FALSE(opener.IsNativeSession());
    EXPECT_EQ(opener.GetClipCount(), 0u);
    EXPECT_EQ(opener.GetEffectCount(), 0u);
    EXPECT_TRUE(opener.GetFilePathsByID().empty() && opener.GetDocumentsByFileID().empty());
    EXPECT_FALSE(opener.GetSequence() || opener.GetProvisionalDocument());
    // The copy must carry over the -1 that stands for no master track.
    const SessionOpener copy(opener);
    EXPECT_EQ(copy.GetMasterTrackID(), -1);
}

TEST(SessionOpenerObject, OnlyTheExactNativeExtensionIsNative)
{
    // The comparison is case-sensitive and looks at the last extension only, so Mix.hvsx.bak is
    // not native; a file merely named hvsx has no extension at all.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"/s/Mix.hvsx", true},   {u"/s/Mix.HVSX", false}, {u"/s/Mix.hvsx.bak", false},
        {u"/s/Mix.hvs", false},   {u"/s/hvsx", false},     {u"/s/Mix.txs", false},
    };
    // The path is added to the failure message, since otherwise the loop would not show which row
    // failed.
    for (const auto& [path, native] : cases)
        EXPECT_EQ(SessionOpener::IsNativeSessionFile(zvcore::filesupport::File(path)), native)
            << zvcore::UTF16to8(path);
}

} // namespace
