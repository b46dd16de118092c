// Exporting one document by batch-save settings (names, folders, templates that would leave the
// location, the selection, a rate a session holds) and saving a session with copies of its
// media: WAV files the test writes in Mix/, Mix2/ and elsewhere, opened as waveform documents in
// a session saved as Mix/Song.hvsx through the native session module, opened again and mixed.

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Asset/WaveAsset.h"
#include "Batch/Saving/BatchExport.h"
#include "Batch/Saving/BatchSaveSettings.h"
#include "Batch/Saving/ReferencedFilesExport.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Export/ExportController.h"
#include "Export/SessionExport.h"
#include "FileSizeLimit.h"
#include "MediaTestFiles.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "Session/SessionOpener.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "SessionRecords/SessionUIState.h"
#include "TempFolders.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MediaReader.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/Clip.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/FileUtils.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PlioxHost.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace {

namespace fs = std::filesystem;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;
using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;
using ChainPtr = boost::intrusive_ptr<hbe::MultiAsyncOperation>;
using Planes = std::vector<std::vector<float>>;
using Settings = app::ApplicationSettings;
// Named once so that SetUp's Initialize and TearDown's Terminate speak of the same settings file.
constexpr auto kSettingsFile = app::ApplicationSettings::ApplicationSettingsFile;

// The classes under test take UTF-16 text, while paths and expected values are kept here as UTF-8.
// These two convert between them, mainly to keep failure messages readable.
std::u16string U(const std::string& text) { return zvcore::UTF8to16(text); }
std::string S(const std::u16string& text) { return zvcore::UTF16to8(text); }

// The hosts, managers, hooks and settings used here are shared by the whole process, so what SetUp
// starts TearDown has to bring down again, or the next test would begin with this one's documents
// and modules.
class BatchExport : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // The thread running the tests becomes the main thread, which is where Pump later runs the
        // main thread's queue.
        zvcore::threads::RegisterMainThread();
        // Whatever suite ran before: this one has the settings store of its own.
        Settings::Get().Initialize(false, kSettingsFile, nullptr);
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        // Hooks through which session code reaches waveform documents. TearDown empties all three
        // again.
        app::SessionServices::SetOpenWaveDocument(&app::DocumentUtils::OpenWaveDocument);
        app::SessionServices::SetNewWaveDocumentFromWaveDocument(&app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
        app::SessionServices::SetWaveDocumentForSequenceID(&app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceID);
        const fs::path modules = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        // The module has to be in the plug-in folder before SessionHost is initialized below.
        // copy_file refuses a target that already exists, so this relies on each test having an
        // application folder of its own.
        fs::copy_file(HV_NATIVE_SESSION_MODULE, modules / "NativeSession.hses");
        ASSERT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));
        // Mix and Mix2 share their first letters on purpose: a comparison of folders by plain text
        // prefix would take a file in Mix2 for one inside Mix.
        for (const char* folder : {"Mix", "Mix2", "Other", "Out"})
            fs::create_directories(Root() / folder);
    }
    void TearDown() override
    {
        // The maker set by the message test is taken away first, before the pump can run anything
        // that would ask for a new export.
        app::ExportController::SetOperationMaker({});
        // Queued work runs out while the documents it uses are still open; closing them comes
        // after.
        Pump([] { return true; });
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        // Copied out first, since RemoveDocuments changes the manager's list that the iterators
        // walk. The copy also keeps the documents alive for the calls that follow.
        const app::DocumentManager::DocumentList open(manager.DocumentBegin(), manager.DocumentEnd());
        manager.RemoveDocuments(open);
        for (const auto& document : open)
            document->SetDocumentReadyForClose();
        // Sessions made by Reopen are recorded here without being added to the manager by this
        // fixture, so the list above may lack them. Those made by NewSession are in both lists and
        // get the call twice.
        for (const auto& document : sessions_)
            document->SetDocumentReadyForClose();
        sessions_.clear();
        // Closing may queue work of its own, which has to finish before the two hosts go away.
        Pump([] { return true; });
        app::SessionHost::Instance().Terminate();
        hbe::PlioxHost::Instance().Terminate();
        app::SessionServices::SetOpenWaveDocument({});
        app::SessionServices::SetNewWaveDocumentFromWaveDocument({});
        app::SessionServices::SetWaveDocumentForSequenceID({});
        // These settings live in one shared object that outlasts a test, so they are put back to
        // their defaults.
        auto& copies = app::BatchSaveSettings::GetSettingsForSaveCopiesOfAssociatedFiles();
        copies = app::BatchSaveSettings();
        Settings::Get().Terminate(kSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    // Runs the main thread's queue until the background queue is idle and `done` holds, giving up
    // after 60 seconds. `done` is not asked while work is still running, so a predicate that is
    // true at once simply means "wait until idle".
    static bool Pump(const std::function<bool()>& done)
    {
        return zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return hbe::AsyncQueueManager::IsIdle() && done(); }, std::chrono::seconds(60));
    }

    // One level below the temporary folder, which leaves room beside it for a folder that counts
    // as outside.
    fs::path Root() const { return TempFolder() / "work"; }

    /// A 24-bit WAV of a tone (`pitch` tells files apart), opened as a waveform document.
    WavePtr OpenWav(const fs::path& path, int64_t frames, double pitch = 440.0, int channels = 2)
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_TRUE(file) << path;
        if (!file)
            return nullptr;
        std::vector<float> frame(static_cast<size_t>(channels));
        // Samples are made and written frame by frame. Channel c sounds 55 Hz above the one before
        // it, for example 440 Hz left and 495 Hz right, so swapped or doubled channels would show
        // in a comparison of mixes.
        for (int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                frame[size_t(c)] = 0.4f * float(std::sin(2.0 * M_PI * (pitch + 55.0 * c) * double(i) / 48000.0));
            sf_writef_float(file, frame.data(), 1);
        }
        // The file is closed before it is opened as a document, because libsndfile brings the
        // header's lengths up to date on closing.
        sf_close(file);
        app::DocumentManager::FileErrors errors;
        app::DocumentManager::DocumentList opened;
        app::DocumentManager::Get().OpenFiles({new app::AssetSpecifier(U(path.string()))}, true, errors,
                                              app::AssetCreationParams(), &opened);
        // Null when nothing was opened or the document is not a waveform; callers check for it.
        // The new pointer takes its own reference before the list of opened documents goes away.
        return opened.empty() ? nullptr : WavePtr(dynamic_cast<app::WaveDocument*>(opened.front().get()));
    }

    // The session is both added to the manager and kept in sessions_, so that TearDown closes it
    // even after a test has removed it from the manager.
    SessionPtr NewSession(const fs::path& path)
    {
        const SessionPtr session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(U(path.string())), 48000,
                                                                      zvmediatypes::CreateStereoChannelLayout(), false);
        EXPECT_TRUE(session && session->GetMultitrackSequence());
        app::DocumentManager::Get().AddDocuments({session});
        sessions_.push_back(session);
        return session;
    }
    // Positions and lengths are in frames. Each clip gets a track of its own, so clips may overlap
    // in time and are then mixed together.
    static void AddClip(const SessionPtr& session, const WavePtr& wave, int64_t at, int64_t inPoint, int64_t length)
    {
        const auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Track");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        const auto source = wave->GetWaveAsset()->GetAudioSourceSequence(false);
        // Takes the start and end on the timeline, then the point in the source. With at 0,
        // inPoint 120000 and length 48000, the first second of the session plays source frames
        // 120000 up to 168000.
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(at, at + length, inPoint, source->GetAudioFormat(), source);
        EXPECT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false));
    }

    /// The session export to `path`, not started.
    static boost::intrusive_ptr<app::ExportMultitrackOperation> SessionWrite(const SessionPtr& session, const fs::path& path)
    {
        // Only builds the write; SaveWithMedia passes it on, and it becomes the last step of a
        // chain, after the copies of the media it will refer to.
        const auto operation = app::session::CreateMTExportOperation(
            U(path.string()), session, app::SessionHost::GetNativeHandlerID(app::SessionHost::kNativePluginIndex_Native),
            hbe::ExportConstants::kExportType_Export, app::session::SessionExportFlags(0x40), session->GetSessionUIState());
        return boost::dynamic_pointer_cast<app::ExportMultitrackOperation>(operation);
    }
    static hbe::PlioxHandlerID Wave()
    {
        return hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    }
    /// Runs the chain to its end; its status.
    static int Run(const ChainPtr& chain)
    {
        EXPECT_TRUE(hbe::AsyncQueueManager::Queue(chain, hbe::AsyncQueueManager::kQueue_Normal));
        // Every way of ending counts, not just success: the cancelled and failed states compare as
        // not less than the completed one. The caller therefore has to look at the status
        // returned.
        EXPECT_TRUE(Pump([&] { return chain->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
        return chain->GetOperationStatus();
    }

    SessionPtr Reopen(const fs::path& path)
    {
        hbe::ExtendedErrorInfo error;
        app::session::SessionOpener opener;
        // The opener is used directly, so the session is read from disk anew and the one already
        // open under the same path is not handed back. The pump below lets the loading finish
        // before anyone looks at the media.
        const SessionPtr document = opener.DoCreateDocument(new app::AssetSpecifier(U(path.string())), error, nullptr);
        EXPECT_TRUE(document) << S(error.GetErrorText());
        EXPECT_TRUE(Pump([] { return true; }));
        if (document)
            sessions_.push_back(document);
        return document;
    }

    // Mixes the first `length` frames and returns one plane of samples per channel. An operation
    // that does not complete gives no planes, so callers check the number of planes before they
    // index into them.
    static Planes Mix(const SessionPtr& session, int64_t length)
    {
        boost::intrusive_ptr<hbe::MultitrackMixdownOperation> op(
            new hbe::MultitrackMixdownOperation(u"Mixing...", u"Mix", session->GetMultitrackSequence(), 0, length, true));
        EXPECT_TRUE(hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal));
        EXPECT_TRUE(Pump([&] { return op->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
        Planes planes;
        if (op->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed)
            return planes;
        hbe::AudioSelection audio;
        op->GetAudioData(audio);
        for (const auto& [channel, info] : audio) {
            std::vector<float> samples(size_t(info.GetLength()));
            // The mix is read out here, while the operation that made it is still held.
            info.ReadSamples(0, info.GetLength(), samples.data());
            planes.push_back(samples);
        }
        return planes;
    }

    /// The names in a folder (none when it does not exist).
    static std::set<std::string> Files(const fs::path& folder)
    {
        // A set, because a directory is listed in no particular order and the tests compare whole
        // folders.
        std::set<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
        return names;
    }

    // Each session opened or made in a test, held until TearDown has closed it.
    std::vector<SessionPtr> sessions_;
};

// --- one document by batch-save settings

TEST_F(BatchExport, NamesAndFoldersFollowTheSettings)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    const fs::path location = Root() / "Out";
    fs::create_directories(TempFolder() / "outside");
    // A link that lies inside the destination but leads out of it. Checking the text of the path
    // alone would let "link\x" through, so the last refusal needs the real target to be looked at.
    fs::create_directory_symlink(TempFolder() / "outside", location / "link");
    // When the title is empty the document's own name stands in, with its extension replaced:
    // take.wav gives "take" and then "take.wav". The row with %N shows the same name reaching a
    // template. A refused row expects an empty name as well as an empty folder.
    const struct {
        const char* what;
        bool useTemplate;
        std::u16string filenameTemplate;
        std::u16string prefix, postfix, title;
        fs::path folder; ///< empty: refused
        std::string name;
    } rows[] = {
        {"prefix, title and postfix joined by _", false, u"", u"New", u"Final", u"Take", location, "New_Take_Final.wav"},
        {"no prefix or postfix: the title alone", false, u"", u"", u"", u"", location, "take.wav"},
        {"a template's backslash makes a sub-folder", true, u"Drums\\Kick", u"", u"", u"", location / "Drums", "Kick.wav"},
        {"so does a slash, and empty parts are skipped", true, u"Drums//%N", u"", u"", u"", location / "Drums", "take.wav"},
        {"parent parts stay inside, renamed", true, u"..\\..\\x", u"", u"", u"", location / "--" / "--", "x.wav"},
        {"a root stays inside", true, u"/etc/x", u"", u"", u"", location / "etc", "x.wav"},
        {"a sub-folder linking outside is refused", true, u"link\\x", u"", u"", u"", fs::path(), ""},
        {"an empty template gives the title", true, u"", u"", u"", u"", location, "take.wav"},
    };
    for (const auto& r : rows) {
        app::BatchSaveSettings settings;
        // Spaces and tabs around the location have to be trimmed; otherwise none of the folders
        // below would match.
        settings.SetLocation(U(" \t" + location.string() + "\t "));
        settings.SetPluginFilterID(Wave());
        settings.UseFilenameTemplate(r.useTemplate);
        settings.SetFilenameTemplate(r.filenameTemplate);
        settings.SetFileNameOptions(r.prefix, r.postfix);
        std::u16string name, error;
        const zvcore::filesupport::Dir folder = app::GetBatchTitleAndLocation(take, settings, name, u"wav", r.title, &error);
        EXPECT_EQ(folder.NativePath(), r.folder.string()) << r.what;
        EXPECT_EQ(S(name), r.name) << r.what;
        // Text in `error` and a folder exclude each other: exactly the refused row has a message.
        EXPECT_EQ(error.empty(), !r.folder.empty()) << r.what;
        if (r.folder.empty())
            EXPECT_NE(S(error).find("outside the destination folder"), std::string::npos) << r.what;
    }

    // The destination needs its folder; the unique-file creator keeps names of one run apart.
    app::BatchSaveSettings settings;
    settings.SetLocation(U(location.string()));
    settings.SetPluginFilterID(Wave());
    // One creator serves both calls. The second request for take.wav becomes take_2.wav, since
    // numbering starts at 2, although no export has been run in between.
    hbe::fileutils::UniqueFileCreator creator;
    zvcore::filesupport::File first, second;
    ASSERT_TRUE(app::GetBatchDestinationFile(first, take, settings, creator, u"wav", u""));
    ASSERT_TRUE(app::GetBatchDestinationFile(second, take, settings, creator, u"wav", u""));
    EXPECT_EQ(first.NativePath(), (location / "take.wav").string());
    EXPECT_EQ(second.NativePath(), (location / "take_2.wav").string());
    settings.UseFilenameTemplate(true);
    // GetBatchTitleAndLocation above gladly named folders that do not exist, such as Out/Drums.
    // Asking for a destination file is stricter: a missing folder is refused, not made.
    settings.SetFilenameTemplate(u"Missing\\x");
    zvcore::filesupport::File none;
    EXPECT_FALSE(app::GetBatchDestinationFile(none, take, settings, creator, u"wav", u""));
}

TEST_F(BatchExport, TheSourceFolderFallsBackToTheLocationForAnUnsavedDocument)
{
    const WavePtr saved = OpenWav(Root() / "Mix2" / "b.wav", 4800);
    // Created in memory and never saved, so it has no folder of its own to fall back on.
    const WavePtr unsaved(dynamic_cast<app::WaveDocument*>(
        app::WaveDocument::CreateNew(u"Untitled 3", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false).get()));
    ASSERT_TRUE(saved && unsaved);
    app::BatchSaveSettings settings;
    settings.SetLocation(U((Root() / "Out").string()));
    // The first argument asks for the folder of the source file, the second for overwriting. The
    // location set above is then needed just for documents that have no file.
    settings.SetLocationOptions(true, false);
    std::u16string name;
    EXPECT_EQ(app::GetBatchTitleAndLocation(saved, settings, name, u"wav", u"").NativePath(), (Root() / "Mix2").string());
    EXPECT_EQ(S(name), "b.wav");
    EXPECT_EQ(app::GetBatchTitleAndLocation(unsaved, settings, name, u"wav", u"").NativePath(), (Root() / "Out").string());
    // The extension is added to the name shown for the untitled document, whatever that is.
    EXPECT_EQ(name, unsaved->GetWaveAsset()->GetDisplayName(false) + u".wav");
}

TEST_F(BatchExport, ASelectionIsExportedOnlyWhenItStartsAfterZero)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    app::BatchSaveSettings settings;
    settings.SetPluginFilterID(Wave());
    // Start and length both have to be above zero. 0+1000 and 10+0 export the whole file; 10+1000
    // is the one row taken as a selection.
    const struct {
        int64_t start, length;
        bool selection;
    } rows[] = {{0, 1000, false}, {10, 1000, true}, {10, 0, false}};
    for (const auto& r : rows) {
        // A new controller for each row, since configuring writes into its settings and a
        // selection set by one row would still be there for the next.
        app::ExportController controller(take, take->GetAsset(), true);
        std::u16string error, extension;
        ASSERT_TRUE(app::ConfigureExportFromBatchSettings(take, settings, controller, error, extension, nullptr, r.start,
                                                          r.length));
        EXPECT_EQ(controller.GetSettings()->exportingSelection, r.selection) << r.start << "+" << r.length;
        EXPECT_EQ(S(extension), "wav");
    }
}

TEST_F(BatchExport, ADocumentASessionUsesKeepsItsRateButNotItsSampleType)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    const SessionPtr session = NewSession(Root() / "Mix" / "Song.hvsx");
    // The clip is what makes the session refer to the document, and that reference is what holds
    // the rate. The assertion below makes sure the rows really test a document in use.
    AddClip(session, take, 0, 0, 4800);
    ASSERT_TRUE(session->ReferencesDocument(take));

    app::ConvertSampleTypeBatchAction rate, depth;
    rate.SetSampleRateSettings(true, 44100, 50.0, true);
    depth.SetBitDepthSettings(true, 16, false, false, dsp::DitherPDF(1), dsp::DitherShaping(0), 16000.0, 24.0,
                              dsp::DitherAdaptive(0), hbe::DitherDynamicAmountType(1));
    // The file is 48000 Hz and 24-bit. The session's clips count in frames of that rate, so
    // replacing the file at 44100 Hz would shift what they play, while a change to 16 bits leaves
    // every position where it was. The rate and type of the refused row are never compared.
    const struct {
        const char* what;
        const app::ConvertSampleTypeBatchAction* conversion;
        bool copy;
        bool configured;
        int rate;
        pliox::AudioSampleType type;
    } rows[] = {
        {"another rate is refused", &rate, false, false, 0, pliox::kAudioSampleType_Unknown},
        {"another sample type is written", &depth, false, true, 48000, pliox::kAudioSampleType_16Bit},
        {"a copy may take another rate", &rate, true, true, 44100, pliox::kAudioSampleType_24Bit},
    };
    for (const auto& r : rows) {
        app::BatchSaveSettings settings;
        settings.SetPluginFilterID(Wave());
        settings.SetConversionSettings(*r.conversion);
        // With a copy the session keeps playing the original, so the new rate is allowed; the
        // copy's sample type stays at the source's 24 bits because that conversion changes just
        // the rate.
        settings.SetIsSavingACopy(r.copy);
        app::ExportController controller(take, take->GetAsset(), true);
        std::u16string error, extension;
        EXPECT_EQ(app::ConfigureExportFromBatchSettings(take, settings, controller, error, extension, nullptr, 0, 0),
                  r.configured)
            << r.what;
        if (!r.configured) {
            EXPECT_EQ(S(error), "The file cannot be saved to a different sample rate, as it's currently in use in a "
                                "multitrack.")
                << r.what;
            continue;
        }
        EXPECT_TRUE(error.empty()) << r.what;
        EXPECT_EQ(controller.GetDestinationAudioFormat().GetSampleRate(), r.rate) << r.what;
        EXPECT_EQ(controller.GetDestinationAudioFormat().GetSampleType(), r.type) << r.what;
    }
}

// --- a session saved with copies of its media

class SessionWithMedia : public BatchExport {
protected:
    // Three files of different length and pitch, so that a clip pointed at the wrong copy would
    // change the mix. Two of them share the name a.wav, which forces the copies to be renamed.
    void SetUp() override
    {
        BatchExport::SetUp();
        // The file of Mix2 comes first, both here and among the clips. The tests count on that
        // order: its copy is a.wav, and the copy of Mix/a.wav is a_2.wav.
        sibling_ = OpenWav(Root() / "Mix2" / "a.wav", 2 * 48000, 660.0);
        inside_ = OpenWav(Root() / "Mix" / "a.wav", 4 * 48000, 440.0);
        other_ = OpenWav(Root() / "Other" / "c.wav", 3 * 48000, 330.0);
        ASSERT_TRUE(inside_ && sibling_ && other_);
        session_ = NewSession(Root() / "Mix" / "Song.hvsx");
        // The file of Mix/ is played for 1 s from 2.5 s on: with 1 s handles it keeps [1.5 s, 4 s).
        AddClip(session_, sibling_, 24000, 0, 48000);
        // In frames the clip plays 120000 to 168000 of 192000. One second handles ask for 72000 to
        // 216000, and the end is cut to the length of the file, which leaves 192000 - 72000 =
        // 120000 frames.
        AddClip(session_, inside_, 0, 120000, 48000);
        // Plays source frames 48000 to 108000. With handles that becomes 0 to 156000, more than
        // the 144000 there are, so this file is kept whole.
        AddClip(session_, other_, 48000, 48000, 60000);
    }

    /// Closes the documents a reopened session brought (its copies), so that the next row opens
    /// its own files.
    void CloseAllBut(const std::set<boost::intrusive_ptr<app::Document>>& keep)
    {
        // The documents to close are gathered before any is removed, because removing them while
        // walking the manager's list would upset the iteration. Reopened sessions themselves stay
        // in sessions_ until TearDown.
        app::DocumentManager& manager = app::DocumentManager::Get();
        app::DocumentManager::DocumentList close;
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            if (!keep.count(*it))
                close.push_back(*it);
        manager.RemoveDocuments(close);
        for (const auto& document : close)
            document->SetDocumentReadyForClose();
        // Work started by closing has to end here, since the next row deletes the very files these
        // documents had open.
        ASSERT_TRUE(Pump([] { return true; }));
    }

    fs::path Song() const { return Root() / "Mix" / "Song.hvsx"; }
    // The folder for copies is named after the session file without its extension and lies beside
    // it.
    fs::path Copies() const { return Root() / "Mix" / "Song_CopiedFiles"; }

    // Builds the chain without queueing it: the copies first, the session write last. A rate of 0
    // keeps each file's own rate, and handles of 0 seconds copy whole files. `error` may be left
    // null when the messages don't matter.
    ChainPtr SaveWithMedia(unsigned flags, int32_t rate = 0, double handles = 0.0, std::u16string* error = nullptr)
    {
        return app::session::AppendExportReferencedDocsOperations(SessionWrite(session_, Song()), session_, Wave(), error,
                                                                  nullptr, app::session::SessionExportFlags(flags),
                                                                  rate, handles);
    }

    // The end of the last clip in frames: other_ starts at 48000 and lasts 60000, which makes 2.25
    // seconds.
    static constexpr int64_t kLength = 108000;
    WavePtr inside_, sibling_, other_;
    SessionPtr session_;
};

TEST_F(SessionWithMedia, TheCopiesGoBesideTheSessionAndTheSkipFolderComparesWholeFolders)
{
    const struct {
        const char* what;
        unsigned flags;
        std::set<std::string> copies;
    } rows[] = {
        {"every file, two of one name kept apart", 0x00, {"a.wav", "a_2.wav", "c.wav"}},
        {"the session's folder skipped, not Mix2 beside it", 0x01, {"a.wav", "c.wav"}},
        {"every open document taken: nothing skipped", 0x81, {"a.wav", "a_2.wav", "c.wav"}},
    };
    for (const auto& r : rows) {
        // What the previous row left has to go first, or its copies would be counted among this
        // row's and could push new names on to the next number.
        fs::remove_all(Copies());
        fs::remove(Song());
        std::u16string error;
        const ChainPtr chain = SaveWithMedia(r.flags, 0, 0.0, &error);
        ASSERT_TRUE(chain) << r.what << ": " << S(error);
        ASSERT_EQ(Run(chain), hbe::kAsyncOperationStatus_Completed) << r.what << ": "
                                                                     << S(chain->GetOperationError().GetErrorText());
        EXPECT_EQ(Files(Copies()), r.copies) << r.what;
        const SessionPtr reopened = Reopen(Song());
        ASSERT_TRUE(reopened) << r.what;
        std::set<std::string> paths;
        // The paths are read back from the written file, which proves that it refers to the
        // copies. Looking at the folder alone would not show a session that still points at the
        // originals.
        for (const auto& document : reopened->GetReferencedDocuments())
            paths.insert(S(document->GetAsset()->GetAssetSpecifier()->GetPath()));
        std::set<std::string> expected;
        for (const std::string& copy : r.copies)
            expected.insert((Copies() / copy).string());
        // Set alone, 0x01 leaves Mix/a.wav where it is and the session goes on using it there.
        // Added to it, 0x80 cancels the skipping, so the third row expects the same paths as the
        // first.
        if ((r.flags & 0x81) == 0x01) {
            expected.erase((Copies() / "c.wav").string());
            expected.insert((Root() / "Mix" / "a.wav").string());
            expected.insert((Copies() / "c.wav").string());
        }
        EXPECT_EQ(paths, expected) << r.what;
        CloseAllBut({inside_, sibling_, other_, session_});
    }
}

TEST_F(SessionWithMedia, TheWrittenSessionPlaysWhatTheOriginalDid)
{
    // Mixed before anything is saved, as the measure for all rows.
    const Planes original = Mix(session_, kLength);
    ASSERT_EQ(original.size(), 2u);
    // The first three rows must give the same samples as the original mix. The last one changes
    // the rate, so there is no sample to compare one by one and the loudness is compared instead.
    const struct {
        const char* what;
        int32_t rate;
        double handles;
    } rows[] = {
        {"whole files", 0, 0.0},
        {"the session's own rate: the record cloned unchanged", 48000, 0.0},
        {"one second handles: the clips move onto the trimmed files", 0, 1.0},
        {"another rate", 44100, 0.0},
    };
    for (const auto& r : rows) {
        fs::remove_all(Copies());
        fs::remove(Song());
        std::u16string error;
        const ChainPtr chain = SaveWithMedia(0, r.rate, r.handles, &error);
        ASSERT_TRUE(chain) << r.what << ": " << S(error);
        ASSERT_EQ(Run(chain), hbe::kAsyncOperationStatus_Completed) << r.what;
        const SessionPtr reopened = Reopen(Song());
        ASSERT_TRUE(reopened) << r.what;
        if (r.handles > 0.0) {
            // [1.5 s, 4 s) of Mix/a.wav; the others start at 0 and are kept whole.
            EXPECT_EQ(hbe::MediaReader::OpenAudioFile((Copies() / "a_2.wav").string())->GetDuration(), 120000) << r.what;
            EXPECT_EQ(hbe::MediaReader::OpenAudioFile((Copies() / "c.wav").string())->GetDuration(), 144000) << r.what;
            const auto trimmed = mediatest::ReadSoundFile((Copies() / "a_2.wav").string());
            const auto whole = mediatest::ReadSoundFile((Root() / "Mix" / "a.wav").string());
            // The index arithmetic below assumes two interleaved channels.
            ASSERT_EQ(trimmed.channels, 2);
            // Index 1 is the right channel of frame 0, which has to be frame 72000 (1.5 s) of the
            // whole file. Index 48000 * 2 + 1 is the right channel of frame 48000, which was frame
            // 120000: the point where the clip starts, now one second into the trimmed file.
            EXPECT_EQ(trimmed.samples[1], whole.samples[72000 * 2 + 1]) << r.what;
            EXPECT_EQ(trimmed.samples[48000 * 2 + 1], whole.samples[120000 * 2 + 1]) << r.what;
        }
        // The session takes the new rate along with its media, so its clips have to be counted
        // anew in frames of 44100 Hz.
        if (r.rate == 44100) {
            EXPECT_EQ(reopened->GetAudioSampleRate(), 44100) << r.what;
            const auto copy = hbe::MediaReader::OpenAudioFile((Copies() / "a_2.wav").string());
            ASSERT_TRUE(copy) << r.what;
            EXPECT_EQ(copy->GetAudioFormat().GetSampleRate(), 44100) << r.what;
            // The same tones at the new rate: the mean square of each tenth of a second matches.
            const int64_t length = kLength * 44100 / 48000;
            // The same 2.25 seconds are 108000 * 44100 / 48000 = 99225 frames now. The product
            // before the division is about 4.76 billion, more than 32 bits hold, which is why
            // kLength is a 64-bit value.
            const Planes mixed = Mix(reopened, length);
            ASSERT_EQ(mixed.size(), 2u) << r.what;
            for (size_t c = 0; c < 2; ++c)
                for (int64_t block = 1; block + 1 < 10; ++block) {
                    // Blocks 1 to 8 cover 0.1 s to 0.9 s, each 4800 frames in the original and
                    // 4410 in the new mix. inside_ plays alone up to block 4; from block 5, which
                    // starts at frame 24000, sibling_ sounds with it. The very first block is left
                    // out.
                    double a = 0.0, b = 0.0;
                    for (int64_t i = 0; i < 4800; ++i)
                        a += double(original[c][size_t(block * 4800 * 10 / 10 + i)]) *
                             original[c][size_t(block * 4800 + i)];
                    for (int64_t i = 0; i < 4410; ++i)
                        b += double(mixed[c][size_t(block * 4410 + i)]) * mixed[c][size_t(block * 4410 + i)];
                    // One percent of the original's loudness is allowed for the resampling, plus a
                    // tiny fixed amount so that a silent block would not demand an exact zero.
                    EXPECT_NEAR(b / 4410, a / 4800, 0.01 * a / 4800 + 1e-6) << r.what << " channel " << c << " block " << block;
                }
        } else {
            // Compared float by float, with no tolerance: the copies keep the 24-bit samples, so
            // nothing may change, whether a file was copied whole or trimmed.
            EXPECT_EQ(Mix(reopened, kLength), original) << r.what;
        }
        CloseAllBut({inside_, sibling_, other_, session_});
    }
}

TEST_F(SessionWithMedia, AChainThatDoesNotCompleteLeavesNothingItMadeBehind)
{
    const struct {
        const char* what;
        bool cancel;
        bool filledFolder;
    } rows[] = {
        {"cancelled after the first copy", true, false},
        {"cancelled, in a folder that held a file", true, true},
        {"the disk full at the second copy", false, false},
    };
    for (const auto& r : rows) {
        fs::remove_all(Copies());
        fs::remove(Song());
        // A folder that was there before belongs to the user. Cleaning up may take away the
        // copies, but not the folder or the file already in it.
        if (r.filledFolder) {
            fs::create_directories(Copies());
            hvtest::WriteFile(Copies() / "keep.txt", "mine");
        }
        const ChainPtr chain = SaveWithMedia(0);
        ASSERT_TRUE(chain) << r.what;
        int status = 0;
        if (r.cancel) {
            // Cancelling from the finished signal of the first copy makes sure that one complete
            // file exists by then, which is the case cleaning up has to deal with. The chain is
            // captured by reference, so its own part does not hold a reference that would keep it
            // alive.
            chain->GetOperation(0)->ConnectToProcessingFinishedSignal(
                [&](boost::intrusive_ptr<hbe::AsyncOperation>) { chain->Cancel(); }, 60);
            status = Run(chain);
        } else {
            // The first copy (2 s of 24-bit stereo) fits, the second (4 s) does not.
            hbetest::FileSizeLimit limit(3 * 48000 * 6);
            status = Run(chain);
        }
        EXPECT_EQ(status, r.cancel ? hbe::kAsyncOperationStatus_Cancelled : hbe::kAsyncOperationStatus_Failed) << r.what;
        // Shows that the chain really got past the first copy; without this, an early failure
        // would pass the checks below with nothing to clean up.
        EXPECT_EQ(chain->GetOperation(0)->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed) << r.what;
        // The session write comes last in the chain, so no session may appear that refers to
        // copies which are gone.
        EXPECT_FALSE(fs::exists(Song())) << r.what;
        if (r.filledFolder)
            EXPECT_EQ(Files(Copies()), std::set<std::string>{"keep.txt"}) << r.what;
        else
            EXPECT_FALSE(fs::exists(Copies())) << r.what;
    }
}

TEST_F(SessionWithMedia, EachDistinctMessageOfTheFilesIsCollectedOnce)
{
    // Replaces the maker of exports with one that makes nothing and gives a reason. Both files
    // called a.wav get the same text, c.wav another, so three refusals bring two different
    // messages.
    app::ExportController::SetOperationMaker(
        [](const app::ExportController::Settings&, const zvcore::filesupport::File& target, std::u16string& message) {
            message = target.GetName() == u"c.wav" ? u"No room for c." : u"The writer is busy.";
            return app::ExportController::OperationPtr();
        });
    // Text the caller already had must be kept, with the new messages added on lines of their own
    // in the order they first came up.
    std::u16string error = u"Earlier.";
    const ChainPtr chain = SaveWithMedia(0, 0, 0.0, &error);
    // Every file left out keeps its own path: the session is still written.
    ASSERT_TRUE(chain);
    EXPECT_EQ(S(error), "Earlier.\nThe writer is busy.\nNo room for c.");
    // With no copy to make, the session write is all that is left in the chain.
    EXPECT_EQ(chain->GetOperationCount(), 1u);
}

TEST_F(SessionWithMedia, CollectingMediaConvertsToTheTargetRateAndReportsWhatItMade)
{
    std::u16string error, folderPath;
    app::session::ReferencedDocumentList documents;
    // The list goes in empty, so the files are found through the session. The folder is made below
    // the one given, and its full path is told back before the chain has run.
    const ChainPtr chain = app::session::CreateReferencedDocsExportOperation(
        session_, zvcore::filesupport::Dir(U((Root() / "Out").string())), u"Media", Wave(), &error, &folderPath,
        &documents, app::session::SessionExportFlags(0), 44100, 0.0);
    ASSERT_TRUE(chain) << S(error);
    EXPECT_EQ(S(folderPath), (Root() / "Out" / "Media").string());
    ASSERT_EQ(Run(chain), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(Files(Root() / "Out" / "Media"), (std::set<std::string>{"a.wav", "a_2.wav", "c.wav"}));
    for (const std::string name : {"a.wav", "a_2.wav", "c.wav"}) {
        const auto copy = hbe::MediaReader::OpenAudioFile((Root() / "Out" / "Media" / name).string());
        ASSERT_TRUE(copy) << name;
        EXPECT_EQ(copy->GetAudioFormat().GetSampleRate(), 44100) << name;
    }
    // Given a list, the list is what is collected, and it comes back with the names made.
    documents = {{other_, u""}};
    const ChainPtr listed = app::session::CreateReferencedDocsExportOperation(
        session_, zvcore::filesupport::Dir(U((Root() / "Out").string())), u"Listed", Wave(), &error, nullptr,
        &documents, app::session::SessionExportFlags(0), 0, 0.0);
    ASSERT_TRUE(listed);
    // The pair keeps its document and its empty name is filled in. The names are known as soon as
    // the chain is built, before any file is written.
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].first, other_);
    EXPECT_EQ(S(documents[0].second), "c.wav");
    EXPECT_EQ(Run(listed), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(Files(Root() / "Out" / "Listed"), std::set<std::string>{"c.wav"});

    // An unsaved session has nothing to collect from.
    const SessionPtr unsaved = app::MultitrackDocument::CreateNew(nullptr, 48000, zvmediatypes::CreateStereoChannelLayout(), false);
    sessions_.push_back(unsaved);
    // Cleared because messages are added to what is already there, and the exact text is compared
    // below.
    error.clear();
    EXPECT_FALSE(app::session::CreateReferencedDocsExportOperation(unsaved, zvcore::filesupport::Dir(U(Root().string())),
                                                                   u"None", Wave(), &error, nullptr, nullptr,
                                                                   app::session::SessionExportFlags(0), 0, 0.0));
    EXPECT_EQ(S(error), "Unable to create the folder to save associated files.");
}

} // namespace

// --- the batch save helper

#include "Batch/Saving/BatchSaveHelper.h"

namespace {

// Adds a shorthand for the settings these tests share; documents, folders and clean-up come from
// the base fixture.
class SaveHelper : public BatchExport {
protected:
    // Inside this class the name hides the alias for the application settings declared at the top,
    // so Settings(...) here makes batch-save settings. Files go to `folder`, never beside the
    // source.
    app::BatchSaveSettings Settings(const fs::path& folder, bool overwrite = false) const
    {
        app::BatchSaveSettings settings;
        settings.SetLocation(U(folder.string()));
        settings.SetLocationOptions(false, overwrite);
        settings.SetPluginFilterID(Wave());
        return settings;
    }
};

TEST_F(SaveHelper, NamesOfOnePassNeverCollideUnlessOverwriting)
{
    const WavePtr first = OpenWav(Root() / "Mix" / "take.wav", 4800);
    const WavePtr second = OpenWav(Root() / "Mix2" / "take.wav", 4800);
    ASSERT_TRUE(first && second);
    const fs::path out = Root() / "Out";
    app::BatchSaveHelper helper;
    helper.SetBatchSaveSettings(Settings(out));
    std::u16string error;
    zvcore::filesupport::File a, b, c;
    // Neither operation is queued: the names are settled when the operations are made, not when
    // they run.
    const auto opA = helper.CreateExportOperation(first, error, a, u"", nullptr);
    const auto opB = helper.CreateExportOperation(second, error, b, u"", nullptr);
    ASSERT_TRUE(opA && opB);
    EXPECT_EQ(a.NativePath(), (out / "take.wav").string());
    EXPECT_EQ(b.NativePath(), (out / "take_2.wav").string());
    // Each name is claimed on disk at once, so another run sharing the folder never takes it; an
    // export that does not finish gives its claim back.
    EXPECT_TRUE(fs::exists(out / "take.wav") && fs::exists(out / "take_2.wav"));
    // An operation that was never started can be cancelled too, and that has to remove the file it
    // claimed. The removal may take a turn of the queue, hence the pump.
    opA->Cancel();
    opB->Cancel();
    EXPECT_TRUE(Pump([&] { return !fs::exists(out / "take.wav") && !fs::exists(out / "take_2.wav"); }));
    // Forgets the names handed out in this pass. The files are gone from disk by now, so the
    // second document can get the plain take.wav.
    helper.Restart();
    EXPECT_TRUE(helper.CreateExportOperation(second, error, c, u"", nullptr));
    EXPECT_EQ(c.NativePath(), (out / "take.wav").string());

    // From here on a real file lies in the way, which separates the two modes: overwriting takes
    // its name, the others have to avoid it.
    hvtest::WriteFile(out / "take.wav", "old");
    app::BatchSaveHelper overwriting;
    overwriting.SetBatchSaveSettings(Settings(out, true));
    EXPECT_TRUE(overwriting.CreateExportOperation(first, error, a, u"", nullptr));
    EXPECT_EQ(a.NativePath(), (out / "take.wav").string());
    // Names of one pass stay apart even when overwriting; files already there do not count then.
    zvcore::filesupport::File kept;
    // A new helper, because the one above has already given out take.wav in its own pass and would
    // have to number the next.
    app::BatchSaveHelper another;
    another.SetBatchSaveSettings(Settings(out, true));
    EXPECT_TRUE(another.GetFileForUse(a, kept));
    EXPECT_EQ(kept.NativePath(), (out / "take.wav").string());
    // This helper does not overwrite. Even with its names forgotten it sees take.wav on disk and
    // moves on to take_2.wav.
    helper.Restart();
    EXPECT_TRUE(helper.GetFileForUse(a, kept));
    EXPECT_EQ(kept.NativePath(), (out / "take_2.wav").string());
}

TEST_F(SaveHelper, SavingQueuesTheExportAsTheAssetsJobOrTouchesNothing)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    app::BatchSaveHelper missing;
    missing.SetBatchSaveSettings(Settings(Root() / "Nowhere"));
    std::u16string error;
    EXPECT_FALSE(missing.SaveDocument(take, error));
    EXPECT_EQ(S(error), "The folder \"" + (Root() / "Nowhere").string() + "\" does not exist; a batch save makes no folders.");
    EXPECT_FALSE(fs::exists(Root() / "Nowhere"));
    // A refusal must leave the asset free: a job left behind would keep the document busy with an
    // export that never starts.
    EXPECT_FALSE(take->GetAsset()->GetCurrentProcessingJob(true));

    app::BatchSaveSettings settings = Settings(Root() / "Out");
    app::ConvertSampleTypeBatchAction depth;
    depth.SetBitDepthSettings(true, 16, false, false, dsp::DitherPDF(1), dsp::DitherShaping(0), 16000.0, 24.0,
                              dsp::DitherAdaptive(0), hbe::DitherDynamicAmountType(1));
    settings.SetConversionSettings(depth);
    settings.SetIsSavingACopy(true);
    settings.SetFileNameOptions(u"New", u"");
    app::BatchSaveHelper helper;
    helper.SetBatchSaveSettings(settings);
    ASSERT_TRUE(helper.SaveDocument(take, error)) << S(error);
    // SaveDocument queues the export itself and hands nothing back, so the operation is fetched
    // from the asset. That happens before the pump, while it is still the current job.
    const auto job = take->GetAsset()->GetCurrentProcessingJob(true);
    ASSERT_TRUE(job);
    ASSERT_TRUE(Pump([&] { return job->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const mediatest::SoundFile written = mediatest::ReadSoundFile((Root() / "Out" / "New_take.wav").string());
    EXPECT_EQ(written.frames, 4800);
    // The format value also holds the container; the mask leaves just the sample encoding, which
    // shows that the conversion to 16 bits was applied.
    EXPECT_EQ(written.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
}

TEST_F(SaveHelper, WhatADocumentWouldBeSavedAs)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    app::BatchSaveHelper helper;
    helper.SetBatchSaveSettings(Settings(Root() / "Out"));
    hbe::AudioFormat format;
    std::u16string text;
    ASSERT_TRUE(helper.GetDocumentSampleTypeAndFormat(take, format, text));
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_24Bit);
    // A controller set up by hand for the same document and handler gives the text to expect, so
    // the test does not spell out the summary itself.
    app::ExportController controller(take, take->GetAsset(), true);
    controller.SetFilterID(Wave());
    std::u16string joined = controller.GetFormatSummary();
    // Each line break becomes a comma and a space. The replacement holds no line break, so the
    // search runs out and the loop ends.
    for (size_t at; (at = joined.find(u'\n')) != std::u16string::npos;)
        joined.replace(at, 1, u", ");
    EXPECT_EQ(text, joined);

    std::u16string title, location;
    helper.GetDocumentTitleAndLocation(take, title, location);
    EXPECT_EQ(S(title), "take.wav");
    EXPECT_EQ(S(location), (Root() / "Out").string());

    // A rate the session holds: configuring fails, the name and folder are still told.
    const SessionPtr session = NewSession(Root() / "Mix" / "Song.hvsx");
    AddClip(session, take, 0, 0, 4800);
    app::BatchSaveSettings locked = Settings(Root() / "Out");
    app::ConvertSampleTypeBatchAction rate;
    rate.SetSampleRateSettings(true, 44100, 50.0, true);
    locked.SetConversionSettings(rate);
    helper.SetBatchSaveSettings(locked);
    // Old text must not survive a failed call, or it would be shown as the format of a document
    // that can't be saved that way.
    text = u"stale";
    EXPECT_FALSE(helper.GetDocumentSampleTypeAndFormat(take, format, text));
    EXPECT_TRUE(text.empty());
    // Emptied so that the check below can't pass on the title left by the earlier call.
    title.clear();
    helper.GetDocumentTitleAndLocation(take, title, location);
    EXPECT_EQ(S(title), "take.wav");

    std::u16string extension = u"x";
    // A handler that was just invented is unknown and gives an empty text in place of the "x". For
    // a known one the extension comes with its dot, unlike the plain "wav" that
    // ConfigureExportFromBatchSettings returns.
    app::BatchSaveHelper::GetPluginExtension(hbe::PlioxHandlerID(zvcore::utility::Guid::Create()), extension);
    EXPECT_TRUE(extension.empty());
    app::BatchSaveHelper::GetPluginExtension(Wave(), extension);
    EXPECT_EQ(S(extension), ".wav");
}

TEST_F(SaveHelper, ASelectionFromZeroOrOfNoLengthSavesTheWholeFile)
{
    const WavePtr take = OpenWav(Root() / "Mix" / "take.wav", 4800);
    ASSERT_TRUE(take);
    app::BatchSaveSettings settings = Settings(Root() / "Out");
    settings.SetIsSavingACopy(true);
    app::BatchSaveHelper helper;
    helper.SetBatchSaveSettings(settings);
    // The last column is the number of frames the written file must have: all 4800 for 0+1000 and
    // 100+0, and 1000 for the real selection.
    const struct {
        int64_t start, length, frames;
    } rows[] = {{0, 1000, 4800}, {100, 0, 4800}, {100, 1000, 1000}};
    for (const auto& r : rows) {
        std::u16string error;
        zvcore::filesupport::File target;
        // The helper picks the file name and returns it in `target`; the rows share one helper and
        // one folder, so the file is read back under that name and not under a fixed one. Queueing
        // the operation is left to the caller.
        const auto operation = helper.CreateExportOperationForSelection(take, error, target, r.start, r.length, u"",
                                                                        nullptr);
        ASSERT_TRUE(operation) << S(error);
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
        ASSERT_TRUE(Pump([&] { return operation->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
        EXPECT_EQ(mediatest::ReadSoundFile(target.NativePath()).frames, r.frames) << r.start << "+" << r.length;
    }
}

} // namespace
