// DocumentManager::OpenFiles over real files: reuse of open documents, missing files, progress,
// the project a media file names, and appending to the active waveform document.

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/VideoDocument.h"
#include "Metadata/Metadata.h"
#include "OpenTestSupport.h"
#include "Wave/WaveDocument.h"
#include "hbe/MediaReader.h"

namespace {

using namespace opentest;
using boost::signals2::scoped_connection;

/// (item, text, current step, total, document) of each progress signal.
using Progress = std::tuple<int, std::string, int, int, DocumentPtr>;

// The caller must keep the returned connection, since recording stops when it is destroyed.
// `records` is captured by reference and so has to outlive it: the tests declare the vector first,
// which makes it the last of the two to go. `answer` is what the listener returns, and false asks
// the open to stop.
scoped_connection RecordProgress(DocumentManager& manager, std::vector<Progress>& records, bool answer = true)
{
    return manager.GetOpeningDocumentsProgressSignal().connect(
        [&records, answer](int item, const zvcore::UTF16String& text, int current, int total, DocumentPtr document) {
            records.emplace_back(item, zvcore::UTF16to8(text), current, total, document);
            return answer;
        });
}

/// A document of the waveform kind that takes what is appended to it, and keeps what it was given.
/// The open knows the waveform document only through this virtual.
class AppendingDocument : public app::Document {
public:
    static boost::intrusive_ptr<AppendingDocument> Create() { return new AppendingDocument(); }

    // Reports the waveform type without being a WaveDocument, so an open that cast to that class
    // would not get anywhere with it.
    const zvcore::utility::Guid& GetType() const override { return app::kWaveDocumentID; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 0; }
    bool AddMediaReaderForOpenAppend(boost::intrusive_ptr<hbe::MediaReader> r, boost::intrusive_ptr<app::Metadata> m,
                                     zvcore::UTF16String n) override
    {
        // Keeps the arguments in public fields for the test to inspect. The return value of true
        // says that the file was taken.
        reader = std::move(r);
        metadata = std::move(m);
        name = std::move(n);
        return true;
    }

    boost::intrusive_ptr<hbe::MediaReader> reader;
    boost::intrusive_ptr<app::Metadata> metadata;
    zvcore::UTF16String name;

private:
    AppendingDocument() : Document(u"TestAppending", kDocumentCreation_None) {}
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
};

const char kCantFind[] = "Could not find the file.";
const char kCantAppend[] = "The file could not be added to the active document.";

TEST_F(OpenTest, AFileOpenAlreadyIsActivatedAndHandedBackNotMadeAgain)
{
    FileErrors errors;
    const std::string a = Wav("a.wav"), b = Wav("b.wav");
    const DocumentList first = Open({a, b}, errors);
    ASSERT_EQ(first.size(), 2u);
    // Of several files opened together the last one ends up active.
    ASSERT_EQ(manager.GetActiveDocument(), first[1]);
    // Connected after the first open, so just the repeated requests below could raise the count.
    int added = 0;
    scoped_connection counting = manager.GetDocumentsAddedSignal().connect([&](const DocumentList&) { ++added; });

    EXPECT_EQ(Open({a}, errors), DocumentList{first[0]});
    // Activation follows the request although no document was made: b was active until now.
    EXPECT_EQ(manager.GetActiveDocument(), first[0]);
    // Not activated when asked not to, and the active one stays active when asked again.
    EXPECT_EQ(Open({b}, errors, true), DocumentList{first[1]});
    // Document a has stayed active through the quiet request for b, and asking for it once more
    // changes nothing.
    EXPECT_EQ(Open({a}, errors), DocumentList{first[0]});
    EXPECT_EQ(manager.GetActiveDocument(), first[0]);
    EXPECT_EQ(added, 0);
    // The list has the same documents in the same order, so reuse neither adds nor moves them.
    EXPECT_EQ(Listed(), first);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpenTest, AnAutoSaveCopyReopensItsDocumentAndShowsItEvenWhenAskedNotToActivate)
{
    FileErrors errors;
    const DocumentList wave = Open({Wav("a.wav")}, errors);
    boost::intrusive_ptr<SessionDocument> session = SessionDocument::Create(zvcore::UTF8to16(PathOf("s.tsess")));
    // The copy is a real wave file that could be opened by itself. Getting the session back proves
    // that the path was matched against the auto-save files of open documents first.
    session->autoSave = zvcore::filesupport::File(zvcore::UTF8to16(Wav("s autosave.wav")));
    manager.AddDocuments({session});
    // Adding a document does not activate it, so the wave document is still active and the change
    // below comes from the open.
    ASSERT_EQ(manager.GetActiveDocument(), wave[0]);

    // The third argument asks for no activation, yet the session becomes active.
    EXPECT_EQ(Open({PathOf("s autosave.wav")}, errors, true), DocumentList{session});
    EXPECT_EQ(manager.GetActiveDocument(), session);
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(OpenTest, TheAudioOfAnOpenVideoBecomesItsLinkedWaveformDocumentThenIsReused)
{
    InstallVideoPlugIn();
    const std::string movie = Touch("clip.fmov");
    FileErrors errors;
    app::AssetCreationParams videoOnly;
    // Holds back the audio document, so the first open leaves a video without a link.
    videoOnly.createAudioAssetForVideo = false;
    const DocumentList opened = Open({movie}, errors, false, videoOnly);
    ASSERT_EQ(opened.size(), 1u);
    auto* video = dynamic_cast<app::VideoDocument*>(opened[0].get());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetLinkedWaveDocID(), zvcore::utility::Guid());

    // The same path with default parameters does not return the video but makes the missing audio
    // document. The link is set in both directions: the video gets the audio's identifier, and the
    // audio names the video as its origin.
    const DocumentList audio = Open({movie}, errors);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]->GetType(), app::kWaveDocumentID);
    EXPECT_TRUE(audio[0]->HasAudio());
    EXPECT_EQ(video->GetLinkedWaveDocID(), audio[0]->GetUniqueDocID());
    EXPECT_EQ(audio[0]->GetOriginationDocID(), video->GetUniqueDocID());
    EXPECT_EQ(manager.GetActiveDocument(), audio[0]);

    // With the link in place the third request finds the audio document and the list stays at two.
    EXPECT_EQ(Open({movie}, errors), audio);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpenTest, AMissingFileIsReportedAndTheOthersOpenWithProgressForEach)
{
    std::vector<Progress> progress;
    scoped_connection recording = RecordProgress(manager, progress);
    FileErrors errors;
    // The missing file stands in the middle, so the test shows both that files before it are kept
    // and that the one after it is still tried.
    const std::string a = Wav("a.wav"), missing = PathOf("missing.wav"), c = Wav("c.wav");
    const DocumentList opened = Open({a, missing, c}, errors);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(Listed(), opened);
    EXPECT_EQ(manager.GetActiveDocument(), opened[1]);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first.NativePath(), missing);
    // The code is 0 for this error, so the text is what tells it from others.
    EXPECT_EQ(errors[0].second.GetErrorCode(), 0);
    EXPECT_EQ(zvcore::UTF16to8(errors[0].second.GetErrorText()), kCantFind);
    // The missing file reports no name, and the document made last before it.
    const std::vector<Progress> expected = {
        {1, "a.wav", 1, 3, opened[0]}, {2, "", 2, 3, opened[0]}, {3, "c.wav", 3, 3, opened[1]}};
    // Steps and total count the requested files, not the documents made: the total stays 3
    // although two opened.
    EXPECT_EQ(progress, expected);
}

TEST_F(OpenTest, AListenerThatAnswersFalseStopsTheOpenAfterThatFile)
{
    std::vector<Progress> progress;
    scoped_connection recording = RecordProgress(manager, progress, false);
    FileErrors errors;
    const DocumentList opened = Open({Wav("a.wav"), Wav("b.wav")}, errors);
    // The listener is asked once a file is done, so a.wav is kept and shown while b.wav is never
    // opened.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(Listed(), opened);
    EXPECT_EQ(manager.GetActiveDocument(), opened[0]);
    EXPECT_EQ(progress.size(), 1u);
}

TEST_F(OpenTest, AnEmptyRequestOnlyRaisesTheMeasureSignals)
{
    std::vector<std::string> heard;
    std::vector<Progress> progress;
    scoped_connection recording = RecordProgress(manager, progress);
    scoped_connection before = manager.GetDocumentsAboutToBeAddedPerformanceMeasureOnlySignal().connect(
        [&] { heard.push_back("about to add"); });
    // The flag tells whether documents were created, and for an empty request it is false.
    scoped_connection after = manager.GetDocumentsAddedPerformanceMeasureOnlySignal().connect(
        [&](bool created) { heard.push_back(created ? "added" : "none added"); });
    scoped_connection added = manager.GetDocumentsAddedSignal().connect([&](const DocumentList&) { heard.push_back("list"); });
    FileErrors errors;
    EXPECT_TRUE(Open({}, errors).empty());
    // The signals come as a pair, in this order, even with nothing to do. "list" is absent because
    // the signal that carries documents is not raised.
    EXPECT_EQ(heard, (std::vector<std::string>{"about to add", "none added"}));
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpenTest, AnOpenInsideAnOpenReportsNoItemNumber)
{
    // Has to be filled before the open, since opening the outer file is what opens the files
    // listed here.
    NestedFiles() = {Spec(Wav("inner.wav"))};
    std::vector<Progress> progress;
    scoped_connection recording = RecordProgress(manager, progress);
    FileErrors errors;
    const DocumentList opened = Open({Touch("outer.tnest")}, errors);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(progress.size(), 2u);
    // The inner open reports first, as it finishes while the outer one is still under way. Its
    // item number is -1, which keeps it apart from the outer count.
    EXPECT_EQ(std::get<0>(progress[0]), -1);
    EXPECT_EQ(std::get<1>(progress[0]), "inner.wav");
    EXPECT_EQ(progress[1], Progress(1, "outer.tnest", 1, 1, opened[0]));
    // The inner open added its document itself, without showing it.
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(manager.GetActiveDocument(), opened[0]);
}

TEST_F(OpenTest, ProgressOfAnImportNamesTheDocumentWhenGivenNoText)
{
    FileErrors errors;
    const DocumentList opened = Open({Wav("take.wav")}, errors);
    // Nobody is listening yet, and the answer is then true: carry on.
    EXPECT_TRUE(manager.ProgressUpdate(1, 2, u"", opened[0]));
    std::vector<Progress> progress;
    scoped_connection recording = RecordProgress(manager, progress, false);
    // With a listener its answer is passed back. The empty text is replaced by the document's
    // name, which is "take" without the extension, unlike the "a.wav" reported for an opened file.
    EXPECT_FALSE(manager.ProgressUpdate(1, 2, u"", opened[0]));
    // A text of its own is passed on unchanged, and the document may then be null.
    EXPECT_FALSE(manager.ProgressUpdate(2, 2, u"Tracks", nullptr));
    const std::vector<Progress> expected = {{-1, "take", 1, 2, opened[0]}, {-1, "Tracks", 2, 2, nullptr}};
    EXPECT_EQ(progress, expected);
}

TEST_F(OpenTest, TheSameFileTwiceInOneRequestIsOneDocument)
{
    int added = 0;
    scoped_connection counting = manager.GetDocumentsAddedSignal().connect([&](const DocumentList& documents) {
        // Adds up documents, not signals, so the result does not depend on whether they are
        // announced together or one by one.
        added += int(documents.size());
    });
    FileErrors errors;
    const std::string a = Wav("a.wav");
    // One result for each requested file, in request order, so the document of a.wav appears
    // twice: three results for two documents.
    const DocumentList opened = Open({a, Wav("b.wav"), a}, errors);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], opened[0]);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(added, 2);
    // The file asked for last is shown, and it is the document the manager keeps.
    EXPECT_EQ(manager.GetActiveDocument(), opened[0]);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OpenTest, TheProjectAMediaFileNamesOpensOnlyWhenItIsAProjectFile)
{
    Touch("project.tsess");
    // A folder with the project extension shows that the name alone is not enough.
    std::filesystem::create_directory(folder_ / "folder.tsess");
    Wav("other.wav");
    struct Row {
        const char* what;
        // What is written into the media file as its project. A bare file name is looked for in
        // the folder of the media file.
        std::string project;
        bool opensProject;
    } rows[] = {
        {"a session file", PathOf("project.tsess"), true},
        {"a session file beside the media", "project.tsess", true},
        {"a missing session file", PathOf("gone.tsess"), false},
        {"a folder", PathOf("folder.tsess"), false},
        {"a media file", PathOf("other.wav"), false},
    };
    app::AssetCreationParams extract;
    extract.extractEmbeddedProject = true;
    int n = 0;
    for (const Row& row : rows) {
        // The counter gives each row a media file of its own: media0.wav, media1.wav and so on.
        const std::string media = WavNamingProject("media" + std::to_string(n++) + ".wav", row.project);
        FileErrors errors;
        const DocumentList opened = Open({media}, errors, false, extract);
        ASSERT_EQ(opened.size(), 1u) << row.what;
        EXPECT_EQ(opened[0]->GetType(), row.opensProject ? SessionType() : app::kWaveDocumentID) << row.what;
        EXPECT_EQ(NameOf(opened[0]), row.opensProject ? "project.tsess" : std::filesystem::path(media).filename().string())
            << row.what;
        // A project that cannot be used is no error: the media file opens as a waveform document
        // instead.
        EXPECT_TRUE(errors.empty()) << row.what;
        // Asked again, the open project is the document of the media file.
        if (row.opensProject) {
            EXPECT_EQ(Open({media}, errors, false, extract), opened) << row.what;
        }
        // The first two rows name the same project. Left open, it would be found again by the
        // second row, which would then prove nothing about the relative path.
        manager.RemoveDocuments(Listed());
    }
}

TEST_F(OpenTest, AppendingWithoutAWaveformDocumentToTakeItSaysSo)
{
    const std::string a = Wav("a.wav");
    app::AssetCreationParams append;
    append.appendToActiveDocument = true;
    FileErrors errors;
    // No active document; a session active. An active waveform document takes it.
    EXPECT_TRUE(Open({a}, errors, false, append).empty());
    manager.AddDocuments({SessionDocument::Create(zvcore::UTF8to16(PathOf("s.tsess")))});
    // Needed because adding the session does not make it the active document.
    manager.SetActiveDocument(*manager.DocumentBegin());
    EXPECT_TRUE(Open({a}, errors, false, append).empty());
    FileErrors ignored;
    // Opened without the append parameters to become the active waveform document. It has its own
    // error list, so the count of two below covers just the refused appends.
    Open({Wav("b.wav")}, ignored);
    FileErrors none;
    // The result is empty after a successful append too, since no new document is made. The empty
    // error list is what tells success from refusal.
    EXPECT_TRUE(Open({a}, none, false, append).empty());
    EXPECT_TRUE(none.empty());
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& [file, error] : errors) {
        EXPECT_EQ(file.NativePath(), a);
        EXPECT_EQ(zvcore::UTF16to8(error.GetErrorText()), kCantAppend);
    }
    // The session and b.wav: a.wav never became a document of its own.
    EXPECT_EQ(Listed().size(), 2u);
    // A file that is not there is not found, in this mode too.
    errors.clear();
    Open({PathOf("missing.wav")}, errors, false, append);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(zvcore::UTF16to8(errors[0].second.GetErrorText()), kCantFind);
}

TEST_F(OpenTest, AppendingHandsTheFileToTheActiveWaveformDocument)
{
    boost::intrusive_ptr<AppendingDocument> target = AppendingDocument::Create();
    manager.AddDocuments({target});
    manager.SetActiveDocument(target);
    app::AssetCreationParams append;
    append.appendToActiveDocument = true;
    FileErrors errors;
    // The rate of 44100 is checked on the reader below, to show that it really reads this file.
    const std::string a = Wav("a.wav", 2, 4800, 44100);
    EXPECT_TRUE(Open({a}, errors, false, append).empty());
    EXPECT_TRUE(errors.empty());
    // The target is still the one document listed, so the file went into it and nowhere else.
    EXPECT_EQ(Listed(), DocumentList{target});
    ASSERT_TRUE(target->reader);
    EXPECT_EQ(target->reader->GetAudioFormat().GetSampleRate(), 44100);
    EXPECT_TRUE(target->metadata);
    // The name handed over keeps its extension but not its folder.
    EXPECT_EQ(target->name, u"a.wav");
    EXPECT_EQ(manager.GetActiveDocument(), target);
}

} // namespace
