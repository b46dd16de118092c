// CD layout files: writing and reading the ".hvcd" records, safe saves, and opening a layout file
// as a document with its sources found and its tracks rebuilt.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "CD/CDDocument.h"
#include "CD/CDDocumentFactory.h"
#include "CD/CDLayoutInfo.h"
#include "CD/CDLayoutSerializer.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/CDAsset.h"
#include "Asset/PlioxAssetFactory.h"
#include "DocumentUtils/DocumentUtils.h"
#include "MediaTestFiles.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/CDSequence.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"

namespace {

namespace fs = std::filesystem;
using app::cdlayout::CDLayoutInfo;
using app::cdlayout::CDTrackInfo;
using app::cdlayout::WaveFileInfo;
using InfoPtr = boost::intrusive_ptr<CDLayoutInfo>;

// Paths, titles and messages are held as UTF-8 in these tests and as UTF-16 in the app, so the
// values compared pass through this pair.
std::string Utf8(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }
zvcore::UTF16String Utf16(const std::string& s) { return zvcore::UTF8to16(s); }

// Reads in binary, so the result holds the file's exact bytes, which the tests compare, cut and
// write back. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Replaces what the file held before. The temporary stream closes at the end of the statement, so
// the bytes are in the file before the next line reads it or sets its time.
void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Makes a track record for the writer. An empty `marker` asks for the whole source file, any other
// text for the marker of that name. The pause of 88200 samples is 2 seconds at 44.1 kHz; index and
// genre code keep the record's defaults unless a test sets them.
boost::intrusive_ptr<CDTrackInfo> Track(uint32_t fileID, const std::string& marker, const std::string& title)
{
    boost::intrusive_ptr<CDTrackInfo> t(new CDTrackInfo);
    t->fileID = fileID;
    t->sourceMarker = Utf16(marker);
    t->title = Utf16(title);
    t->pause = 88200;
    t->sourceInPoint = 588;
    t->sourceOutPoint = 1176;
    return t;
}

// Gives the tests a folder of their own, the XML library and the registered factories, plus the
// steps they share: Save writes a record, Read gets one back without building a document, and Open
// builds the document with its tracks.
class CDLayoutFile : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        wavedoctest::WaveDocumentTest::SetUp();
        // Reading and writing layouts both need the XML library. Loads are counted, so this one is
        // paired with the Unload in TearDown, and a test that unloads the library must load it
        // again as many times.
        ASSERT_TRUE(app::XMLLoader::Load());
        // As start-up registers them; the first registration of an extension stays for the process.
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        app::DocumentFactory::Get().RegisterFactoryFunction(u".hvcd", &app::CDDocumentFactory::CreateDocument);
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the base class finishes while the XML library is
        // still loaded.
        wavedoctest::WaveDocumentTest::TearDown();
        app::XMLLoader::Unload();
    }

    /// Writes the record with the layout operation; the operation's error text, empty on success.
    std::string Save(const InfoPtr& info, const fs::path& path)
    {
        // The record is handed over as it is; the tests see the writer's changes, such as new
        // track numbers, by reading the file back.
        auto operation = app::CDLayoutSerializer::Instance().CreateExportOperation(Utf16(path.string()), info, nullptr, false);
        bool finished = false;
        operation->ConnectToProcessingFinishedSignal([&](boost::intrusive_ptr<hbe::AsyncOperation>) { finished = true; }, 60);
        EXPECT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
        // Runs the main thread's queue from within the test until the callback above has set the
        // flag. The limit of 20 seconds turns a signal that never comes into a failed test instead
        // of a hang.
        EXPECT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(20)));
        // Any status other than completed gives a text that starts with "failed: ", so a failure
        // whose own error text is empty still differs from success.
        return operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed
                   ? std::string()
                   : "failed: " + Utf8(operation->GetOperationError().GetErrorText());
    }

    // Returns the serializer's result: 0 when the layout was read, -1 when it was refused or is
    // missing.
    static int Read(const fs::path& path, InfoPtr& info, hbe::ExtendedErrorInfo& error)
    {
        // A new record for each read, so nothing from an earlier read can pass for a result, and
        // callers may look into `info` even after -1. Records that other pointers hold stay as
        // they were.
        info = new CDLayoutInfo;
        return app::CDLayoutSerializer::Instance().ImportFile(Utf16(path.string()), info, error, {}, {});
    }
    // For callers that check the result and the records but not the error text.
    static int Read(const fs::path& path, InfoPtr& info)
    {
        hbe::ExtendedErrorInfo error;
        return Read(path, info, error);
    }

    /// A 44.1 kHz stereo WAV of `frames` frames in the test's folder.
    std::string Wave(const std::string& name, int64_t frames)
    {
        // `name` may hold folders, as in "layouts/sub/rel.wav"; they are made first, since writing
        // the sound file needs its folder to exist.
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(mediatest::WriteSoundFile(path.string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames));
        return path.string();
    }

    /// Opens the layout file through the factory; its warnings in `error`.
    boost::intrusive_ptr<app::CDDocument> Open(const fs::path& path, hbe::ExtendedErrorInfo& error,
                                               app::DocumentManager::FileErrors* fileErrors = nullptr)
    {
        // Calls the factory itself, not the document manager, so that a test gets the layout
        // document, its warnings and, if it asks for them, the errors of single source files.
        app::CDDocumentFactory factory;
        auto layout = factory.DoCreateDocument(new app::AssetSpecifier(Utf16(path.string())), error, fileErrors);
        // The factory hands back the document without adding it to the manager, so that is done
        // here. A refused layout gives null and adds nothing.
        if (layout)
            app::DocumentManager::Get().AddDocuments({layout});
        return layout;
    }

    // The titles in the order of the sequence, with an empty string for a track without one. The
    // list therefore shows at once which tracks were built and in what order.
    static std::vector<std::string> Titles(const boost::intrusive_ptr<app::CDDocument>& layout)
    {
        std::vector<std::string> titles;
        for (const auto& t : layout->GetCDAsset()->GetCDSequence()->GetCDTrackVector())
            titles.push_back(Utf8(t->GetProperty(hbe::kCDTextID_Title)));
        return titles;
    }

    // Collected in the order they were added; the tests rely on the warning about files coming
    // before the one about tracks.
    static std::vector<std::string> Warnings(const hbe::ExtendedErrorInfo& error)
    {
        std::vector<std::string> w;
        for (size_t i = 0; i < error.GetWarningCount(); ++i)
            w.push_back(Utf8(error.GetWarningText(i)));
        return w;
    }

    // GoogleTest makes a new fixture object for each test, so no test finds the files of another
    // here.
    hvtest::TempDir dir_;
};

TEST_F(CDLayoutFile, RecordsRoundTripThroughTheFile)
{
    // An empty layout: hvcd > cdlayout > disc > an empty cdText.
    const fs::path empty = dir_ / "empty.hvcd";
    ASSERT_EQ(Save(new CDLayoutInfo, empty), "");
    const std::string emptyText = ReadAll(empty);
    EXPECT_NE(emptyText.find("<hvcd version=\"1\">"), std::string::npos) << emptyText;
    EXPECT_NE(emptyText.find("<cdText/>"), std::string::npos) << emptyText;
    // The names are searched without a closing bracket, so an empty element such as "<tracks/>"
    // would be found as well as an open one.
    for (const char* absent : {"<tracks", "<files", "<name"})
        EXPECT_EQ(emptyText.find(absent), std::string::npos) << absent;
    InfoPtr back;
    ASSERT_EQ(Read(empty, back), 0);
    EXPECT_TRUE(back->tracks.empty());
    EXPECT_TRUE(back->files.empty());

    // A marker track and a whole-file track, renumbered 1..N, with texts that need escaping.
    InfoPtr info(new CDLayoutInfo);
    // Holds characters that XML must escape and ends in a space, so the comparison after reading
    // fails if either is lost.
    info->title = u"A & B <live> \"q\" ";
    info->isrc = u"ISRC";
    info->artist = u"Artist";
    info->mcn = u"0123456789012";
    info->genreCode = 0;
    info->tracks = {Track(0, "Intro", "\x01 first"), Track(1, "", " second ")};
    // The writer numbers tracks by their position: this 7 comes back as 1, and the second track,
    // whose index was never set, is written as 2.
    info->tracks[0]->index = 7;
    info->tracks[1]->genreCode = 12;
    boost::intrusive_ptr<WaveFileInfo> file(new WaveFileInfo);
    // The tracks name files 0 and 1 while the file entries have the ids 1 and 2. Saving and
    // reading do not match the two; that happens when a document is opened.
    file->id = 1;
    file->absolutePath = Utf16((dir_ / "sub" / "a.wav").string());
    boost::intrusive_ptr<WaveFileInfo> blank(new WaveFileInfo);
    // An entry without a path is still written, with an empty absolutePath and no relativePath,
    // and comes back as an entry with an empty path.
    blank->id = 2;
    info->files = {file, blank};
    const fs::path path = dir_ / "two.hvcd";
    ASSERT_EQ(Save(info, path), "");
    const std::string text = ReadAll(path);
    // The attributes are compared as one string, so their order and spacing are part of what is
    // tested, not just their values.
    EXPECT_NE(text.find("<sourceMarker fileID=\"0\" index=\"1\" pause=\"88200\" sourceInPoint=\"588\" "
                        "sourceOutPoint=\"1176\">Intro</sourceMarker>"),
              std::string::npos)
        << text;
    // The second track has no marker name, which the writer records as selection="EntireFile"; it
    // reads back as an empty marker.
    EXPECT_NE(text.find("index=\"2\" pause=\"88200\" selection=\"EntireFile\""), std::string::npos) << text;
    // `find` gives the first match, which is the disc's own text, as the disc's cdText stands
    // before the tracks.
    EXPECT_LT(text.find("<title>"), text.find("<isrc>"));
    EXPECT_LT(text.find("<isrc>"), text.find("<artist>"));
    EXPECT_EQ(text.find("<genreCode>0"), std::string::npos); // no code, no element
    EXPECT_NE(text.find("<genreCode>12</genreCode>"), std::string::npos);
    // The record was given just the absolute path. The writer worked out the relative one from the
    // layout's folder: for a layout in the test's folder, sub/a.wav becomes "./sub/a.wav".
    EXPECT_NE(text.find("relativePath=\"./sub/a.wav\""), std::string::npos) << text;
    EXPECT_NE(text.find("<file absolutePath=\"\" id=\"2\" mediaHandler=\"\"/>"), std::string::npos) << text;

    ASSERT_EQ(Read(path, back), 0);
    EXPECT_EQ(back->title, info->title);
    EXPECT_EQ(back->mcn, info->mcn);
    EXPECT_EQ(back->isrc, u"ISRC");
    ASSERT_EQ(back->tracks.size(), 2u);
    EXPECT_EQ(back->tracks[0]->index, 1u);
    EXPECT_EQ(back->tracks[0]->sourceMarker, u"Intro");
    EXPECT_EQ(back->tracks[0]->title, u"\uFFFD first"); // what the writer makes of a control character
    EXPECT_EQ(back->tracks[1]->title, u" second ");
    EXPECT_EQ(back->tracks[1]->sourceMarker, u"");
    EXPECT_EQ(back->tracks[1]->genreCode, 12);
    EXPECT_EQ(back->tracks[1]->pause, 88200);
    EXPECT_EQ(back->tracks[1]->sourceOutPoint, 1176);
    ASSERT_EQ(back->files.size(), 2u);
    EXPECT_EQ(back->files[0]->absolutePath, file->absolutePath);
    EXPECT_EQ(back->files[0]->relativePath, u"./sub/a.wav");
    EXPECT_EQ(back->files[1]->absolutePath, u"");
}

TEST_F(CDLayoutFile, ReaderEdgeCases)
{
    const std::string open = "<?xml version=\"1.0\"?>";
    // One input with the expected result and, where the records matter, a check on them. The rows
    // fix what the reader tolerates: a missing version, a root around hvcd, an extra element
    // around tracks. Version 2, a missing cdlayout and malformed XML give -1.
    const struct {
        const char* what;
        std::string xml;
        int result;
        std::function<void(const CDLayoutInfo&)> check;
    } rows[] = {
        {"version 2", open + "<hvcd version=\"2\"><cdlayout><name>x</name></cdlayout></hvcd>", -1,
         [](const CDLayoutInfo& i) { EXPECT_TRUE(i.name.empty()); }},
        {"no version", open + "<hvcd><cdlayout><name>x</name></cdlayout></hvcd>", 0,
         [](const CDLayoutInfo& i) { EXPECT_EQ(i.name, u"x"); }},
        {"no cdlayout", open + "<hvcd version=\"1\"><files/></hvcd>", -1, nullptr},
        {"another root around hvcd", open + "<outer><hvcd version=\"1\"><cdlayout/></hvcd></outer>", 0, nullptr},
        {"a second title and a big genre code",
         open + "<hvcd><cdlayout><disc><cdText><title>a</title><title>b</title><genreCode>65537</genreCode>"
                "</cdText></disc></cdlayout></hvcd>",
         0,
         [](const CDLayoutInfo& i) {
             // When an element is repeated, the last one wins. The genre code keeps its low 16
             // bits: 65537 is 65536 + 1, so 1 remains.
             EXPECT_EQ(i.title, u"b");
             EXPECT_EQ(i.genreCode, 1);
         }},
        {"misplaced and wrapped tracks, an mcn on a track, no index",
         open + "<hvcd><cdlayout><cdTrack fileID=\"5\"/><disc><cdTrack fileID=\"6\"/><tracks><wrap>"
                "<cdTrack fileID=\"3\" pause=\"-1\"><cdText><mcn>m</mcn><title>t</title></cdText></cdTrack>"
                "</wrap></tracks></disc></cdlayout></hvcd>",
         0,
         [](const CDLayoutInfo& i) {
             // Of the three cdTrack elements just the one inside tracks counts, even with another
             // element between them; files 5 and 6 stand outside it and are passed over. A missing
             // index reads as 0, a pause of -1 is kept as given, and an mcn on a track does not
             // become the disc's.
             ASSERT_EQ(i.tracks.size(), 1u);
             EXPECT_EQ(i.tracks[0]->fileID, 3u);
             EXPECT_EQ(i.tracks[0]->index, 0u);
             EXPECT_EQ(i.tracks[0]->pause, -1);
             EXPECT_EQ(i.tracks[0]->title, u"t");
             EXPECT_TRUE(i.mcn.empty());
         }},
        {"malformed", open + "<hvcd><cdlayout></hvcd>", -1, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path path = dir_ / "edge.hvcd";
        WriteAll(path, row.xml);
        InfoPtr info;
        hbe::ExtendedErrorInfo error;
        EXPECT_EQ(Read(path, info, error), row.result);
        if (row.check)
            row.check(*info);
        // `rfind(text, 0)` looks at position 0 alone, so comparing it with 0 means "starts with".
        // The line is 1 because the rows put their XML on a single line.
        if (std::string(row.what) == "malformed")
            EXPECT_EQ(Utf8(error.GetErrorText()).rfind("XML FATAL ERROR: (line: 1", 0), 0u) << Utf8(error.GetErrorText());
    }
    InfoPtr none;
    EXPECT_EQ(Read(dir_ / "missing.hvcd", none), -1);
}

// A layout read before is not parsed again while its bytes are the same; any change to them (even
// one that keeps the size and the modification time) is read afresh, and every read hands out
// records of its own.
TEST_F(CDLayoutFile, AnEarlierReadServesOnlyTheVeryBytesItCameFrom)
{
    InfoPtr info(new CDLayoutInfo);
    // "Alpha" and "Omega" have the same length, so swapping them in the disc and track titles
    // changes the bytes but not the size of the file.
    info->title = u"Alpha";
    info->tracks = {Track(0, "Intro", "Alpha track")};
    boost::intrusive_ptr<WaveFileInfo> file(new WaveFileInfo);
    file->absolutePath = Utf16((dir_ / "a.wav").string());
    info->files = {file};
    const fs::path path = dir_ / "kept.hvcd";
    ASSERT_EQ(Save(info, path), "");
    const std::string alpha = ReadAll(path);

    InfoPtr first;
    ASSERT_EQ(Read(path, first), 0);
    ASSERT_EQ(first->tracks.size(), 1u);
    // Edits the record, a track inside it and its list of files, to show that a kept read shares
    // none of these with what it handed out.
    first->title = u"edited";
    first->tracks[0]->title = u"edited";
    first->files.clear();

    // The order of the rows matters, as each is read after what the row before it left behind: the
    // kept bytes, other bytes of the same size, bytes that do not parse, then the first ones
    // again. The last row shows that a failed read does not spoil the next good one.
    struct Row {
        const char* what;
        std::string bytes;
        int result;
        const char16_t* title;
    } rows[] = {
        {"the same bytes again, after the records read were edited", alpha, 0, u"Alpha"},
        {"changed in place, same size and time", std::regex_replace(alpha, std::regex("Alpha"), "Omega"), 0, u"Omega"},
        {"damaged", alpha.substr(0, alpha.size() / 2), -1, nullptr},
        {"the first bytes back", alpha, 0, u"Alpha"},
    };
    // Taken once before the loop and set again after each write, since writing changes it. With
    // the size equal too, the bytes are all that tells "Omega" from "Alpha".
    const auto time = fs::last_write_time(path);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteAll(path, row.bytes);
        fs::last_write_time(path, time);
        InfoPtr back;
        hbe::ExtendedErrorInfo error;
        ASSERT_EQ(Read(path, back, error), row.result);
        if (row.result != 0) {
            EXPECT_EQ(Utf8(error.GetErrorText()).rfind("XML FATAL ERROR: (line: ", 0), 0u) << Utf8(error.GetErrorText());
            // The damaged row has no title to compare; its null pointer must not reach the string
            // built below.
            continue;
        }
        EXPECT_EQ(back->title, row.title);
        ASSERT_EQ(back->tracks.size(), 1u);
        EXPECT_EQ(back->tracks[0]->title, zvcore::UTF16String(row.title) + u" track");
        EXPECT_EQ(back->tracks[0]->sourceMarker, u"Intro");
        EXPECT_EQ(back->tracks[0]->pause, 88200);
        ASSERT_EQ(back->files.size(), 1u);
        EXPECT_EQ(back->files[0]->absolutePath, file->absolutePath);
        // Compares the pointers: equal contents are not enough, the track must be another object
        // than the one edited above.
        EXPECT_NE(back->tracks[0], first->tracks[0]);
    }
}

TEST_F(CDLayoutFile, SharedReadsOfTheSameBytesAreOneRecordThatOwnCopiesNeverReach)
{
    InfoPtr info(new CDLayoutInfo);
    info->title = u"Shared";
    info->tracks = {Track(0, "", "One")};
    const fs::path path = dir_ / "shared.hvcd";
    ASSERT_EQ(Save(info, path), "");
    auto& serializer = app::CDLayoutSerializer::Instance();
    // Parsed afresh once, kept, and handed out as it is to the next shared read.
    boost::intrusive_ptr<const CDLayoutInfo> first, second;
    hbe::ExtendedErrorInfo error;
    // The two calls must give the same object, so the comparison further down is of pointers, not
    // of contents. The record is const because its readers share it.
    ASSERT_EQ(serializer.ImportSharedFile(Utf16(path.string()), first, error), 0);
    ASSERT_EQ(serializer.ImportSharedFile(Utf16(path.string()), second, error), 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    // A reader of its own records gets a copy: what it edits is not what the next shared read gets.
    InfoPtr own;
    // ImportFile on the same unchanged bytes gives new track objects, which is why the edits below
    // cannot show up in the third shared read.
    ASSERT_EQ(Read(path, own), 0);
    ASSERT_EQ(own->tracks.size(), 1u);
    EXPECT_NE(own->tracks[0], first->tracks[0]);
    own->title = u"edited";
    own->tracks[0]->title = u"edited";
    boost::intrusive_ptr<const CDLayoutInfo> third;
    ASSERT_EQ(serializer.ImportSharedFile(Utf16(path.string()), third, error), 0);
    EXPECT_EQ(third->title, u"Shared");
    EXPECT_EQ(third->tracks[0]->title, u"One");
    // Damaged bytes: -1 and no record.
    WriteAll(path, ReadAll(path).substr(0, 40));
    // Starts out holding a record on purpose: the last check then proves that the failed call
    // cleared the pointer, which a null start could not show. `first` keeps its own reference and
    // is not touched.
    boost::intrusive_ptr<const CDLayoutInfo> damaged = first;
    EXPECT_EQ(serializer.ImportSharedFile(Utf16(path.string()), damaged, error), -1);
    EXPECT_FALSE(damaged);
}

TEST_F(CDLayoutFile, AFailedSaveLeavesTheOldFileWhole)
{
    const fs::path path = dir_ / "keep.hvcd";
    // The old content is no layout at all, so what is tested is that the bytes stay, whatever they
    // are.
    WriteAll(path, "the old layout");
    // The XML library is down: the write fails after the folder check.
    int loads = 0;
    // Loads are counted, so one Unload may not be enough: this goes on until the library is really
    // down and remembers how often it had to.
    for (; app::XMLLoader::IsLoaded(); ++loads)
        app::XMLLoader::Unload();
    const std::string failed = Save(new CDLayoutInfo, path);
    // Brings back the same number of loads before anything else is checked, so that the Unload in
    // TearDown still has its partner.
    for (int i = 0; i < loads; ++i)
        ASSERT_TRUE(app::XMLLoader::Load());
    EXPECT_EQ(failed.rfind("failed: The CD layout could not be written", 0), 0u) << failed;
    EXPECT_EQ(ReadAll(path), "the old layout");
    // The folder must hold the old file and nothing else, so anything a failed save left beside it
    // is caught here, whatever its name.
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        EXPECT_EQ(entry.path().filename(), "keep.hvcd"); // no temporary file left
}

TEST_F(CDLayoutFile, AFolderThatCannotBeWrittenGetsNothing)
{
    // Permission bits do not stop the superuser, so the save below would succeed and the test
    // would fail for no good reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    const fs::path locked = dir_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // An EXPECT and not an ASSERT, so that the line restoring the permissions runs even when the
    // message differs.
    EXPECT_EQ(Save(new CDLayoutInfo, locked / "l.hvcd"), "failed: The target directory is not writable.");
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(locked / "l.hvcd"));
}

TEST_F(CDLayoutFile, OpeningFindsMovedFilesAndRebuildsTracksFromTheirSources)
{
    // Sources: one in place, one moved next to the layout, one gone, one by a relative path.
    const std::string here = Wave("a.wav", 5 * 44100);
    Wave("layouts/moved.wav", 6 * 44100);
    Wave("layouts/sub/rel.wav", 4 * 44100);
    const fs::path layoutPath = dir_ / "layouts" / "l.hvcd";
    InfoPtr info(new CDLayoutInfo);
    info->title = u"Disc";
    info->genreCode = 9;
    // Files 0 to 4: found where it says; missing there but found by name next to the layout; not
    // found; found relative to the layout's folder; and a path with backslashes whose last part,
    // moved.wav, is also found next to the layout.
    const std::vector<std::string> paths = {here, "/elsewhere/moved.wav", "/gone/none.wav", "sub/rel.wav",
                                            "\\win\\moved.wav"};
    for (uint32_t i = 0; i < paths.size(); ++i) {
        boost::intrusive_ptr<WaveFileInfo> f(new WaveFileInfo);
        f->id = i;
        f->absolutePath = Utf16(paths[i]);
        info->files.push_back(f);
    }
    boost::intrusive_ptr<WaveFileInfo> duplicate(new WaveFileInfo);
    duplicate->id = 0; // the first entry of an id wins
    duplicate->absolutePath = Utf16((dir_ / "layouts" / "moved.wav").string());
    info->files.push_back(duplicate);
    // One, the untitled track, Rel and Win can be built. Lost names the file that is gone,
    // NoMarker a marker its source does not have, and NoFile the id 9 that no entry has: these are
    // the 3 tracks of the second warning.
    auto t1 = Track(0, "", "One"), t2 = Track(1, "", ""), t3 = Track(2, "", "Lost"), t4 = Track(3, "", "Rel"),
         t5 = Track(4, "", "Win"), t6 = Track(0, "Nope", "NoMarker"), t7 = Track(9, "", "NoFile");
    // A pause of 0 is valid and must be kept, unlike the -1 below, which gives way to the default
    // of 88200.
    t2->pause = 0;
    t1->genreCode = 3;
    t1->pause = -1; // refused by the sequence: the default stays
    info->tracks = {t1, t2, t3, t4, t5, t6, t7};
    ASSERT_EQ(Save(info, layoutPath), "");
    // Equal numbers are both built, in file order.
    std::string text = ReadAll(layoutPath);
    const std::string second = "index=\"2\"";
    // The writer would number the tracks 1 to 7, so equal numbers have to be put in by hand. The
    // first index="2" belongs to the untitled track, which then shares the number 1 with "One" and
    // must still come second.
    text.replace(text.find(second), second.size(), "index=\"1\"");
    WriteAll(layoutPath, text);

    hbe::ExtendedErrorInfo error;
    auto layout = Open(layoutPath, error);
    ASSERT_TRUE(layout);
    EXPECT_EQ(Titles(layout), (std::vector<std::string>{"One", "", "Rel", "Win"}));
    const auto tracks = layout->GetCDAsset()->GetCDSequence()->GetCDTrackVector();
    EXPECT_EQ(tracks[0]->GetPause(), 88200);
    EXPECT_EQ(tracks[0]->GetGenreCode(), 3);
    EXPECT_EQ(tracks[0]->GetLength(), 5 * 44100); // the source's length, not the file's range
    EXPECT_EQ(tracks[1]->GetPause(), 0);
    EXPECT_EQ(tracks[1]->GetLength(), 6 * 44100);
    EXPECT_EQ(layout->GetCDAsset()->GetCDSequence()->GetDiscGenreCode(), 9);
    EXPECT_EQ(Utf8(layout->GetCDAsset()->GetCDSequence()->GetDiscProperty(hbe::kCDTextID_Title)), "Disc");
    const auto warnings = Warnings(error);
    ASSERT_EQ(warnings.size(), 2u);
    // The 6 counts entries, with the duplicate of id 0 among them; the 1 is /gone/none.wav.
    EXPECT_EQ(warnings[0].rfind("1 of the 6 files referenced", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("3 tracks were not able to be created", 0), 0u) << warnings[1];
    // Building the tracks must leave "Open" as the action to undo. The null check makes a missing
    // action a failed comparison instead of a crash.
    EXPECT_EQ(layout->GetUndoer()->CouldUndoAction() ? Utf8(layout->GetUndoer()->CouldUndoAction()->GetActionString())
                                                     : "",
              "Open");
}

TEST_F(CDLayoutFile, OpeningHandsBackTheErrorsOfFilesThatAreThereButDoNotOpen)
{
    // A file moved next to the layout and one gone are counted, not errors; a damaged one that is
    // in its place is the caller's one file error. The moved file's document is the one built on.
    Wave("moved.wav", 3 * 44100);
    const fs::path damaged = dir_ / "damaged.wav";
    // The file exists, so it is not counted among the missing ones, but it cannot be opened as
    // sound. That is what separates a file error from the warning about files not found.
    WriteAll(damaged, "RIFF, and no sound in it");
    InfoPtr info(new CDLayoutInfo);
    const std::vector<std::string> paths = {"/elsewhere/moved.wav", "/gone/none.wav", damaged.string()};
    for (uint32_t i = 0; i < paths.size(); ++i) {
        boost::intrusive_ptr<WaveFileInfo> f(new WaveFileInfo);
        f->id = i;
        f->absolutePath = Utf16(paths[i]);
        info->files.push_back(f);
    }
    info->tracks = {Track(0, "", "Moved"), Track(2, "", "Damaged")};
    const fs::path layoutPath = dir_ / "e.hvcd";
    ASSERT_EQ(Save(info, layoutPath), "");
    hbe::ExtendedErrorInfo error;
    app::DocumentManager::FileErrors fileErrors;
    auto layout = Open(layoutPath, error, &fileErrors);
    ASSERT_TRUE(layout);
    EXPECT_EQ(Titles(layout), std::vector<std::string>{"Moved"});
    ASSERT_EQ(fileErrors.size(), 1u);
    EXPECT_EQ(fs::path(Utf8(fileErrors[0].first.FullPath())), damaged);
    EXPECT_FALSE(fileErrors[0].second.GetErrorText().empty());
    // The document is looked up by the path where the file was found, not by the /elsewhere path
    // in the layout, and the track must belong to that same document.
    const auto moved = app::DocumentManager::Get().FindDocument(Utf16((dir_ / "moved.wav").string()));
    ASSERT_TRUE(moved);
    EXPECT_EQ(layout->GetDocumentForCDTrack(layout->GetCDAsset()->GetCDSequence()->GetCDTrackVector()[0]), moved);
    const auto warnings = Warnings(error);
    ASSERT_EQ(warnings.size(), 2u);
    // Of the 3 entries just none.wav counts as missing. The damaged file is reported through
    // `fileErrors`, and its track is the one in the second warning.
    EXPECT_EQ(warnings[0].rfind("1 of the 3 files referenced", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("1 track was not able to be created", 0), 0u) << warnings[1];
}

TEST_F(CDLayoutFile, MarkerTracksFollowTheMarkerNamedInTheFile)
{
    const std::string path = Wave("m.wav", 10 * 44100);
    app::DocumentManager::FileErrors errors;
    // The source is opened before the layout, and the markers are added to the open document
    // without saving them. The layout can find "Part" only if it builds on that document instead
    // of reading the file again.
    app::DocumentManager::Get().OpenFiles({new app::AssetSpecifier(Utf16(path))}, true, errors, {}, nullptr);
    auto source = app::DocumentManager::Get().FindDocument(Utf16(path));
    ASSERT_TRUE(source);
    source->GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Track, u"Part", 44100, 2 * 44100),
                                              new hbe::Marker(hbe::kMarkerType_Cue, u"Cue", 0, 44100)});
    InfoPtr info(new CDLayoutInfo);
    boost::intrusive_ptr<WaveFileInfo> f(new WaveFileInfo);
    f->absolutePath = Utf16(path);
    info->files = {f};
    info->tracks = {Track(0, "Part", "P"), Track(0, "Cue", "C"), Track(0, "Missing", "M")};
    const fs::path layoutPath = dir_ / "m.hvcd";
    ASSERT_EQ(Save(info, layoutPath), "");
    hbe::ExtendedErrorInfo error;
    auto layout = Open(layoutPath, error);
    ASSERT_TRUE(layout);
    // The cue marker counts as built yet adds nothing; the missing one is the one warning.
    EXPECT_EQ(Titles(layout), std::vector<std::string>{"P"});
    // The track starts where the marker does, one second into the source, and not at the 588 in
    // the track record.
    EXPECT_EQ(layout->GetCDAsset()->GetCDSequence()->GetCDTrackVector()[0]->GetStart(), 44100);
    ASSERT_EQ(Warnings(error).size(), 1u);
    EXPECT_EQ(Warnings(error)[0].rfind("1 track was not able to be created", 0), 0u);
}

TEST_F(CDLayoutFile, ALayoutNamingItselfOpensOnce)
{
    const fs::path path = dir_ / "self.hvcd";
    InfoPtr info(new CDLayoutInfo);
    boost::intrusive_ptr<WaveFileInfo> f(new WaveFileInfo);
    // The layout's single source is the layout file itself. Opening must come to an end without
    // opening it again inside itself; its track cannot be built, and the file is not reported as
    // missing.
    f->absolutePath = Utf16(path.string());
    info->files = {f};
    info->tracks = {Track(0, "", "Self")};
    ASSERT_EQ(Save(info, path), "");
    hbe::ExtendedErrorInfo error;
    auto layout = Open(path, error);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(Titles(layout).empty());
    ASSERT_EQ(Warnings(error).size(), 1u);
    EXPECT_EQ(Warnings(error)[0].rfind("1 track was not able to be created", 0), 0u);
}

// Needs no fixture: the paths do not exist, and the answer comes from the text alone. An empty
// result means that the name is refused.
TEST(CDLayoutFilePath, AddsTheExtensionToABareNameAndRefusesAnyOther)
{
    const struct {
        const char* asked;
        const char* file; ///< empty: refused
    } cases[] = {
        {"/a/layout", "/a/layout.hvcd"},
        {"/a/layout.hvcd", "/a/layout.hvcd"},
        {"/a/Layout.HvCd", "/a/Layout.HvCd"}, // opening finds it in any case
        {"/a.d/layout", "/a.d/layout.hvcd"},  // a dot in a folder is no extension
        {"/a/.hidden", "/a/.hidden.hvcd"},    // nor is a leading dot
        {"/a/x.txt", ""},
        {"/a/x.hvcd.bak", ""},
        {"/a/folder/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(app::CDDocument::LayoutFilePath(Utf16(c.asked))), c.file) << c.asked;
}

const char* DeepLayout()
{
    static const std::string deep = [] {
        std::string text = "<hvcd version=\"1\">\n<cdlayout>\n";
        for (int i = 0; i < 300000; ++i)
            text += "<a>";
        return text;
    }();
    return deep.c_str();
}

TEST_F(CDLayoutFile, ADamagedLayoutSaysTheFileTheLineAndWhatWasWrong)
{
    struct Case {
        const char* what;
        const char* bytes; ///< null: no file at all
        const char* said;  ///< after "The CD layout "<path>" cannot be opened: "
    };
    const Case cases[] = {
        {"unclosed elements", "<hvcd version=\"1\">\n<cdlayout>\n<disc>\n", "line 4: "},
        {"a mismatched end tag", "<hvcd>\n  <cdlayout>\n  </disc>\n</hvcd>\n", "line 3: "},
        {"another version", "<?xml version=\"1.0\"?>\n<hvcd version=\"2\">\n<cdlayout/>\n</hvcd>\n",
         "line 2: it is of version \"2\"; only version 1 is read"},
        {"no layout", "<hvcd version=\"1\">\n<files/>\n</hvcd>\n", "line 1: its hvcd element holds no cdlayout"},
        {"another root", "\n\n<session/>\n", "line 3: it holds no hvcd element"},
        {"no file", nullptr, "there is no file there"},
        // Nested 300,000 levels deep: refused at the reader's bound instead of read for minutes,
        // at the line it was refused on.
        {"nested far too deep", DeepLayout(), "line 3: it nests elements more than 1024 levels deep"},
        {"a document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE hvcd [<!ENTITY e \"x\">]>\n<hvcd version=\"1\"/>\n",
         "line 2: it has a document type declaration"},
        // Times beyond what any file may give, which sums over the layout would overflow.
        {"a start of 2^63-1",
         "<hvcd version=\"1\">\n<cdlayout><disc><tracks>\n<cdTrack fileID=\"0\" index=\"1\" pause=\"0\"\n"
         " sourceInPoint=\"9223372036854775807\" sourceOutPoint=\"44100\"/>\n</tracks></disc></cdlayout></hvcd>\n",
         "line 4: the track 1 starts at 9223372036854775807 samples, beyond the 9007199254740992 samples a layout can "
         "hold"},
        {"a length past the bound",
         "<hvcd version=\"1\"><cdlayout><disc><tracks>\n<cdTrack fileID=\"0\" sourceOutPoint=\"44100\"/>\n"
         "<cdTrack fileID=\"0\" sourceOutPoint=\"9007199254740993\"/>\n</tracks></disc></cdlayout></hvcd>\n",
         "line 3: the track 2 has a length of 9007199254740993 samples, beyond"},
        {"an end past the bound",
         "<hvcd version=\"1\"><cdlayout><disc><tracks>\n<cdTrack fileID=\"0\" sourceInPoint=\"9007199254740000\" "
         "sourceOutPoint=\"9007199254740\"/>\n</tracks></disc></cdlayout></hvcd>\n",
         "line 2: the track 1 ends at 9016206453994740 samples, beyond"},
        {"a negative pause past the bound",
         "<hvcd version=\"1\"><cdlayout><disc><tracks>\n<cdTrack fileID=\"0\" pause=\"-9223372036854775808\"/>\n"
         "</tracks></disc></cdlayout></hvcd>\n",
         "line 2: the track 1 has a pause of -9223372036854775808 samples, beyond"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir_ / "bad.hvcd";
        // The cases share one path, so the file of the case before must go, or the case without a
        // file would find it. Removing a file that is not there is no error.
        fs::remove(path);
        if (c.bytes)
            WriteAll(path, c.bytes);
        // `said` need only be the start of the rest of the message. Where it ends in a space, the
        // parser's own words must follow, which is checked below by length as their wording is not
        // fixed here.
        const std::string expected = "The CD layout \"" + path.string() + "\" cannot be opened: " + c.said;
        hbe::ExtendedErrorInfo error;
        EXPECT_FALSE(Open(path, error));
        EXPECT_EQ(Utf8(error.GetErrorText()).rfind(expected, 0), 0u) << Utf8(error.GetErrorText());
        EXPECT_EQ(Utf8(error.GetErrorText()).find("General Session Error"), std::string::npos);
        // The parser's own words follow the line of a malformed file.
        if (std::string(c.said).back() == ' ')
            EXPECT_GT(error.GetErrorText().size(), expected.size() + 3) << Utf8(error.GetErrorText());
        // The same file through the function that is registered for ".hvcd": it must give the same
        // message and leave the list of documents empty.
        std::vector<boost::intrusive_ptr<app::Document>> documents;
        hbe::ExtendedErrorInfo viaFactory;
        app::CDDocumentFactory::CreateDocument(new app::AssetSpecifier(Utf16(path.string())), documents, viaFactory,
                                               nullptr, {});
        EXPECT_TRUE(documents.empty());
        EXPECT_EQ(Utf8(viaFactory.GetErrorText()).rfind(expected, 0), 0u) << Utf8(viaFactory.GetErrorText());
    }
}

} // namespace
