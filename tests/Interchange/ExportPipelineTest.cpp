// The export's pipeline over real files: WAV files the test writes, opened as waveform documents,
// in a session whose record the helper conforms and hands to the "omf" test module; and the
// helper's settings, names and books on their own.

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Export/ExportController.h"
#include "ExportToOMFHelperTestPeer.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/SessionServices.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/ExportMultitrackOperation.h"
#include "SessionHost/SessionHost.h"
#include "TempFolders.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/AudioFileWriter.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/GroupCommit.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

namespace app {

/// What the pipeline's tests read and set of the helper beyond the rules' peer.
class ExportPipelineTestPeer {
public:
    // Keeps a reference, so the helper has to outlive the peer. The tests hold it in a HelperPtr
    // meanwhile.
    explicit ExportPipelineTestPeer(ExportToOMFHelper& helper) : mHelper(helper) {}

    zvcore::UTF16String GetNewFilePath(const ExportToOMFHelper::DocumentPtr& source, bool temporary) const
    {
        return mHelper.GetNewFilePath(source, temporary);
    }
    static zvcore::UTF16String GetOMFCompatibleFileName(const zvcore::UTF16String& name)
    {
        return ExportToOMFHelper::GetOMFCompatibleFileName(name);
    }
    // Sets the folder without starting an export, so the naming can be tried on its own.
    void SetExportFolder(const zvcore::UTF16String& folder) { mHelper.mExportFolder = folder; }
    // Takes a bare file name such as "Kick2.wav", not a path.
    void UseFileName(const zvcore::UTF16String& name) { mHelper.mUsedFileNames.insert(name); }
    void SetRecord(boost::intrusive_ptr<session::SessionInfo> record) { mHelper.mSessionInfo = std::move(record); }
    const boost::intrusive_ptr<session::SessionInfo>& Record() const { return mHelper.mSessionInfo; }
    void RegisterSessionFiles() { mHelper.RegisterSessionFiles(); }
    uint32_t NextFileId() const { return mHelper.mNextFileId; }
    uint32_t HandleLength() const { return mHelper.mHandleLength; }
    void SetTargetSampleType(pliox::AudioSampleType type) { mHelper.mTargetSampleType = type; }
    void ApplyExportSettingsToRecord(session::SessionInfo& record) const { mHelper.ApplyExportSettingsToRecord(record); }
    // File identifier to the number of uses counted for that file.
    const std::map<uint32_t, uint32_t>& References() const { return mHelper.mNewFileReferences; }
    const ExportToOMFHelper::VersionMap& StereoVersions() const { return mHelper.mStereoVersions; }
    /// The groups in which the new files were made durable (none when nothing went through one).
    size_t CommittedGroups() const { return mHelper.mGroupCommit ? mHelper.mGroupCommit->GetGroupCount() : 0; }
    // 0xFFFFFFFF stands for a document without an identifier. Looked up in References it finds
    // nothing, so the count reads as 0.
    uint32_t IdOf(const ExportToOMFHelper::DocumentPtr& document) const
    {
        const auto found = mHelper.mDocumentIds.find(document);
        return found == mHelper.mDocumentIds.end() ? 0xFFFFFFFF : found->second;
    }

private:
    ExportToOMFHelper& mHelper;
};

} // namespace app

namespace {

namespace fs = std::filesystem;
using app::ExportToOMFHelper;
using Outcome = ExportToOMFHelper::Outcome;
using HelperPtr = boost::intrusive_ptr<ExportToOMFHelper>;
using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;
using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
using Settings = app::ApplicationSettings;
constexpr auto kSettingsFile = Settings::ApplicationSettingsFile;

/// Ends as it is told: completed (writing a file when given one), cancelled or failed.
class ScriptedOperation : public hbe::AsyncOperation {
public:
    enum class End { kComplete, kCancel, kFail };
    // The file matters to an operation that completes. One that fails or is cancelled ends before
    // writing it.
    ScriptedOperation(End end, std::string file = {})
        : AsyncOperation(u"Working...", u"Scripted"), end_(end), file_(std::move(file))
    {
    }

protected:
    // The three ends take different ways out: a failure leaves by an exception, a cancel by
    // Cancel() and a return, and a completion by returning normally.
    void Process() override
    {
        if (end_ == End::kFail)
            throw hbe::AsyncOperationException(hbe::AsyncOperationError(-1, u"the conversion failed"));
        if (end_ == End::kCancel) {
            Cancel();
            return;
        }
        // The content is not audio. It is enough for tests that ask whether a file exists, not for
        // any that open it.
        if (!file_.empty())
            hvtest::WriteFile(file_, "audio");
    }

private:
    End end_;
    std::string file_;
};

// A test writes WAV files, opens them as documents, puts them on tracks of a session as clips, and
// lets MakeHelper build the record, the export operation and the helper over them. Run then drives
// the main thread's queue until the helper has an outcome. The test judges the outcome, the record
// and the files in the output folder. The managers and hosts belong to the whole process, so SetUp
// starts them and TearDown stops them around each test.
class ExportPipeline : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The folders come first, because AppDir and TempFolder are used further down.
        IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(Settings::Get().Initialize(false, kSettingsFile, nullptr));
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        // The session reaches waveform documents through these three hooks. TearDown clears them
        // again.
        app::SessionServices::SetOpenWaveDocument(&app::DocumentUtils::OpenWaveDocument);
        app::SessionServices::SetNewWaveDocumentFromWaveDocument(&app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
        app::SessionServices::SetWaveDocumentForSequenceID(&app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceID);
        const fs::path modules = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(modules);
        // The module is put in place before the session host starts, so that MakeHelper can find
        // its "omf" handler. copy_file fails on an existing target, so the folder has to be new
        // for each test.
        fs::copy_file(HV_OMF_TEST_MODULE, modules / "OmfTest.hses");
        ASSERT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));
        fs::create_directories(Sources());
    }
    void TearDown() override
    {
        // A maker holds references to the locals of the test that set it and must not be called
        // once they are gone.
        app::ExportController::SetOperationMaker({});
        // With a condition that is true at once, this waits just for the queue to become idle, so
        // no operation still uses the documents closed next.
        Pump([] { return true; });
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        // A copy of the manager's list, since removing documents changes the list itself. It also
        // keeps the documents alive until they are marked ready to close.
        const app::DocumentManager::DocumentList open(manager.DocumentBegin(), manager.DocumentEnd());
        manager.RemoveDocuments(open);
        for (const auto& document : open)
            document->SetDocumentReadyForClose();
        // Null when the test made no session or has already closed it.
        if (session)
            session->SetDocumentReadyForClose();
        session.reset();
        // Runs what closing the documents has queued while the hosts it may need are still up.
        Pump([] { return true; });
        // The hosts stop in the reverse order of their start.
        app::SessionHost::Instance().Terminate();
        hbe::PlioxHost::Instance().Terminate();
        app::SessionServices::SetOpenWaveDocument({});
        app::SessionServices::SetNewWaveDocumentFromWaveDocument({});
        app::SessionServices::SetWaveDocumentForSequenceID({});
        // The settings end after the hosts and before the folders are taken down.
        Settings::Get().Terminate(kSettingsFile, false);
        IsolatedFolders::TearDown();
    }

    /// Pumps until `done` and the back end is idle (bounded).
    static bool Pump(const std::function<bool()>& done)
    {
        // The condition is asked only when the back end is idle, so a true result means both at
        // once. After 60 seconds the wait ends, and a hanging export fails its test instead of
        // blocking the run.
        return zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return hbe::AsyncQueueManager::IsIdle() && done(); }, std::chrono::seconds(60));
    }

    fs::path Sources() const { return TempFolder() / "sources"; }
    // Not created by SetUp. Files returns an empty set for it as long as nothing has made it.
    fs::path Out() const { return TempFolder() / "out"; }

    /// A 24-bit WAV of the test signal, opened as a waveform document of the manager.
    WavePtr OpenWav(const std::string& name, int channels, int64_t frames, int rate = 48000)
    {
        const std::string path = (Sources() / name).string();
        // An assertion that returns cannot be used in a function with a result, so a failure is
        // recorded here and the null below stops the test.
        EXPECT_TRUE(mediatest_WriteSine(path, channels, rate, frames));
        app::DocumentManager::FileErrors errors;
        app::DocumentManager::DocumentList opened;
        app::DocumentManager::Get().OpenFiles({new app::AssetSpecifier(zvcore::UTF8to16(path))}, true, errors,
                                              app::AssetCreationParams(), &opened);
        // Null when nothing opened or the document is not a waveform. The callers assert on it
        // before using it.
        return opened.empty() ? nullptr : WavePtr(dynamic_cast<app::WaveDocument*>(opened.front().get()));
    }
    // Channel 0 is a sine of 440 Hz, channel 1 of 550 Hz and so on, with a peak of 0.5. The
    // channels can be told apart, and their mean level is known.
    static bool mediatest_WriteSine(const std::string& path, int channels, int rate, int64_t frames)
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file)
            return false;
        std::vector<float> frame(static_cast<size_t>(channels));
        for (int64_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                frame[size_t(c)] = 0.5f * float(std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * double(i) / rate));
            sf_writef_float(file, frame.data(), 1);
        }
        sf_close(file);
        return true;
    }

    void NewSession(int rate = 48000)
    {
        const fs::path path = TempFolder() / "session" / "Mix.hvsx";
        fs::create_directories(path.parent_path());
        session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(zvcore::UTF8to16(path.string())), rate,
                                                     zvmediatypes::CreateStereoChannelLayout(), false);
        // Returns from this helper alone. A test would go on with the failure recorded and the
        // session possibly null.
        ASSERT_TRUE(session && session->GetMultitrackSequence());
        app::DocumentManager::Get().AddDocuments({session});
    }
    boost::intrusive_ptr<hbe::AudioClipTrack> AddTrack(int channels)
    {
        // The track takes the session's rate but a channel count of its own, so a mono file can be
        // put on a stereo track.
        const auto track = hbe::AudioClipTrack::Create(
            hbe::AudioFormat::CreateDefaultAudioFormat(channels, session->GetAudioSampleRate()), u"Track");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        return track;
    }
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> AddClip(const boost::intrusive_ptr<hbe::AudioClipTrack>& track,
                                                               const WavePtr& wave, int64_t at)
    {
        const auto source = wave->GetWaveAsset()->GetAudioSourceSequence(false);
        hbe::AudioFormat format = source->GetAudioFormat();
        // The clip plays its whole source from its first sample. With 9600 frames and a start of
        // 20000 it ends at 29600, so the clips of most tests here do not overlap.
        const auto clip = hbe::AudioSourceSequenceClip::CreateClip(at, at + source->GetDuration(), 0, format, source);
        EXPECT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false));
        return clip;
    }

    /// The helper set up for 44.1 kHz 16-bit AIFF files beside the session, its export made.
    HelperPtr MakeHelper(bool separate = true)
    {
        // record and exporter are replaced on each call, so a test that exports twice has to read
        // them before it makes the next helper.
        record.reset(new app::session::SessionInfo);
        session->GetSessionInfo(record, app::CreateEditSession(record, {}), false, true, false);
        zvcore::utility::Guid handler;
        // A failure here means that the test module was not found or not loaded.
        EXPECT_TRUE(app::SessionHost::Instance().GetHandlerID(false, u"omf", handler));
        exporter = app::SessionHost::Instance().CreateExportOperation(zvcore::UTF8to16((Out() / "Mix.omf").string()),
                                                                    handler, record,
                                                                    hbe::ExportConstants::kExportType_OMFExport, false);
        const HelperPtr helper(new ExportToOMFHelper);
        // The helper needs the session for its rate: handles are given at the target rate and
        // converted to the session's.
        helper->SetMultitrackExportOperation(exporter, session);
        hbe::ConvertSampleTypeParameters parameters;
        parameters.targetSampleRate = 44100;
        parameters.targetBitDepth = 16;
        helper->SetConvertSampleTypeParameters(parameters);
        // The last value is the handle, here 480 samples at 44.1 kHz or about 522 at a 48 kHz
        // session.
        helper->SetOMFSettings(separate, true, false, 480);
        return helper;
    }
    /// Runs the export to its end.
    void Run(const HelperPtr& helper)
    {
        helper->OMFExportCheckAndConform(record, zvcore::UTF8to16(Out().string()));
        EXPECT_TRUE(Pump([&] { return helper->GetOutcome() != Outcome::kRunning; }));
        // Turns a wait that ran out of time into a failure that names the outcome.
        EXPECT_NE(helper->GetOutcome(), Outcome::kRunning);
    }
    /// The files of a folder (none when it does not exist).
    static std::set<std::string> Files(const fs::path& folder)
    {
        std::set<std::string> names;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
        // Names without their folder, so the sets can be compared with names taken from the
        // record.
        return names;
    }
    void SetSavePeakFiles(bool value)
    {
        ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, value, nullptr,
                                             kSettingsFile));
    }
    static bool SavePeakFiles()
    {
        // True is also what a missing value reads as, so the tests store the setting before they
        // rely on it.
        bool value = true;
        Settings::Get().GetValue(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, value, kSettingsFile);
        return value;
    }

    SessionPtr session;
    // The record MakeHelper filled last. The helper changes it in place during the export, so the
    // tests find the new files in it.
    boost::intrusive_ptr<app::session::SessionInfo> record;
    OperationPtr exporter;
};

TEST_F(ExportPipeline, ExportsMonoFilesOfEveryClipAndKeepsOnlyThem)
{
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 9600);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    AddClip(track, take, 0);
    AddClip(track, take, 20000);
    // Switched on beforehand to show that the setting is still on after the export.
    SetSavePeakFiles(true);
    const HelperPtr helper = MakeHelper();
    Run(helper);
    ASSERT_EQ(helper->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(helper->GetErrorText());
    EXPECT_EQ(exporter->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // Two clips of two channels: four mono files, and the session.
    EXPECT_EQ(record->files.size(), 4u);
    // The expected names come from the record itself, so an interim file left behind or a file
    // missing on disk makes the sets differ.
    std::set<std::string> expected = {"Mix.omf"};
    for (const auto& file : record->files)
        expected.insert(fs::path(zvcore::UTF16to8(file->path)).filename().string());
    EXPECT_EQ(Files(Out()), expected);
    // Nothing may be left beside the sources, such as a peak file or an interim copy.
    EXPECT_EQ(Files(Sources()), (std::set<std::string>{"take.wav"}));
    EXPECT_TRUE(SavePeakFiles());
}

TEST_F(ExportPipeline, TheNewFilesAreMadeDurableInGroupsAndEachHoldsItsChannel)
{
    // Two stereo clips of one file: four mono files (and the stage's interim copies) written
    // several at once and made durable through the export's group commit, each holding its
    // channel of the source at 44.1 kHz.
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 9600);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    AddClip(track, take, 0);
    AddClip(track, take, 20000);
    const HelperPtr helper = MakeHelper();
    Run(helper);
    ASSERT_EQ(helper->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(helper->GetErrorText());
    ASSERT_EQ(record->files.size(), 4u);
    // At least one group shows that the files went through the group commit. How many there are
    // depends on timing, so the number is left open.
    EXPECT_GE(app::ExportPipelineTestPeer(*helper).CommittedGroups(), 1u);
    for (const auto& file : record->files) {
        const std::string path = zvcore::UTF16to8(file->path);
        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(sound) << path;
        // The lower bounds keep a damaged header with negative or zero counts from giving a huge
        // size.
        std::vector<float> samples(size_t(std::max<sf_count_t>(info.frames, 0)) * size_t(std::max(info.channels, 1)));
        const sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
        sf_close(sound);
        EXPECT_EQ(info.channels, 1) << path;
        EXPECT_EQ(info.samplerate, 44100) << path;
        // Fewer frames read than the header claims would mean a file cut short.
        EXPECT_EQ(read, info.frames) << path;
        // 9600 frames at 48 kHz are 8820 at 44.1 kHz. Two frames either way are left to the
        // resampler.
        EXPECT_NEAR(double(info.frames), 9600.0 * 44100.0 / 48000.0, 2.0) << path;
        // The 0.5 sine of either channel: its square mean, away from the resampler's edges.
        double energy = 0;
        size_t counted = 0;
        // Written as a sum, because size() - 200 would wrap around for a file shorter than that.
        for (size_t i = 200; i + 200 < samples.size(); ++i, ++counted)
            energy += double(samples[i]) * double(samples[i]);
        // Guards the division below when the file is too short to leave any samples between the
        // edges.
        ASSERT_GT(counted, 0u) << path;
        // A sine with a peak of 0.5 has a level of about 0.354. Silence would give 0, and an
        // average of the two channels about 0.25.
        EXPECT_NEAR(std::sqrt(energy / double(counted)), 0.5 / std::sqrt(2.0), 0.01) << path;
    }
}

TEST_F(ExportPipeline, EachClipRangeIsConvertedStraightIntoItsFinalFileWithTheSamplesOfTheWayThroughAFile)
{
    // Three stereo clips of one file at 48 kHz to 44.1 kHz: six mono files. A session file's
    // range goes straight into its final file (one write each); a changed document's audio may
    // round in a file, so its ranges go through one first (twelve writes). The files' samples
    // are the same either way.
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 9600);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    for (const int64_t at : {0, 20000, 40000})
        AddClip(track, take, at);
    // A temporary folder of its own, so interim files cannot be confused with final ones and any
    // that stay behind can be seen.
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMediaTempDirs, app::kPref_MediaTempDirs_PrimaryTempPathWin,
                                         zvcore::UTF8to16((TempFolder() / "scratch").string()), nullptr, kSettingsFile));
    std::vector<std::string> started;
    // Notes the target of each write as it starts. The connection ends with the test, before the
    // list it fills is gone.
    const boost::signals2::scoped_connection watch = app::ExportController::GetExportStartedSignal().connect(
        [&](boost::intrusive_ptr<app::Document> document, hbe::ExportConstants::ExportType) {
            const auto* wave = dynamic_cast<app::WaveDocument*>(document.get());
            // A document that is not a waveform is noted with an empty path, which would fail the
            // folder check below.
            started.push_back(wave ? zvcore::UTF16to8(wave->GetWaveAsset()->GetAssetSpecifier()->GetPath()) : "");
        });
    // Reads the samples of each AIFF file by name. The files are 16-bit, so reading them as short
    // loses nothing and the two exports can be compared exactly.
    const auto samplesOf = [](const fs::path& folder) {
        std::map<std::string, std::vector<short>> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Passes over the session file, which lies in the same folder.
            if (entry.path().extension() != ".aif")
                continue;
            SF_INFO info{};
            SNDFILE* sound = sf_open(entry.path().c_str(), SFM_READ, &info);
            EXPECT_TRUE(sound) << entry.path();
            if (!sound)
                continue;
            std::vector<short> samples(size_t(info.frames) * size_t(info.channels));
            EXPECT_EQ(sf_readf_short(sound, samples.data(), info.frames), info.frames);
            sf_close(sound);
            files[entry.path().filename().string()] = std::move(samples);
        }
        return files;
    };

    const HelperPtr straight = MakeHelper();
    Run(straight);
    ASSERT_EQ(straight->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(straight->GetErrorText());
    ASSERT_EQ(record->files.size(), 6u);
    // One write for each mono file, and the loop below shows that they all went to the output
    // folder.
    EXPECT_EQ(started.size(), 6u);
    for (const std::string& path : started)
        EXPECT_EQ(fs::path(path).parent_path(), Out()) << path;
    EXPECT_EQ(Files(TempFolder() / "scratch"), std::set<std::string>());
    const auto direct = samplesOf(Out());
    ASSERT_EQ(direct.size(), 6u);
    // Moved away so that the second export finds the names free. It then gives its files the same
    // names, which the comparison by name depends on.
    fs::rename(Out(), TempFolder() / "straight");

    started.clear();
    // Marks the document as changed without altering its audio, so the export takes the other way
    // with the same samples to convert.
    take->SetDocumentExplicitlyDirty();
    const HelperPtr through = MakeHelper();
    Run(through);
    ASSERT_EQ(through->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(through->GetErrorText());
    // Twice six: each range is first written to an interim file and then converted to the final
    // one.
    EXPECT_EQ(started.size(), 12u);
    EXPECT_EQ(Files(TempFolder() / "scratch"), std::set<std::string>());
    // Compares the names as well as the samples, so a missing or additional file fails too.
    EXPECT_EQ(samplesOf(Out()), direct);
}

TEST_F(ExportPipeline, OneFailedOrCancelledFileAmongManyLeavesNoFileAndNoSession)
{
    // Four stereo clips: eight files made several at once; the fifth ends as the row says while
    // the others complete (writing their files) before or after it.
    const struct {
        // Both rows run on the same session. MakeHelper gives each of them a new record and a new
        // export operation.
        const char* what;
        ScriptedOperation::End end;
        Outcome outcome;
    } rows[] = {
        {"a failed file", ScriptedOperation::End::kFail, Outcome::kFailed},
        {"a cancelled file", ScriptedOperation::End::kCancel, Outcome::kCancelled},
    };
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 4800);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    for (const int64_t at : {0, 10000, 20000, 30000})
        AddClip(track, take, at);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HelperPtr helper = MakeHelper();
        std::vector<std::string> written;
        // Takes the place of the real writer. The lambda uses the row and the list by reference,
        // so it is removed as soon as the run is over.
        app::ExportController::SetOperationMaker(
            [&](const app::ExportController::Settings&, const zvcore::filesupport::File& target, zvcore::UTF16String&) {
                written.push_back(target.NativePath());
                // The target has been added already, so a size of 5 means that this call is the
                // fifth.
                if (written.size() == 5)
                    return OperationPtr(new ScriptedOperation(row.end));
                return OperationPtr(new ScriptedOperation(ScriptedOperation::End::kComplete, target.NativePath()));
            });
        Run(helper);
        app::ExportController::SetOperationMaker({});
        EXPECT_EQ(helper->GetOutcome(), row.outcome);
        // A cancel has no reason to tell, so the text is checked for the failure alone.
        if (row.end == ScriptedOperation::End::kFail)
            EXPECT_EQ(zvcore::UTF16to8(helper->GetErrorText()), "the conversion failed");
        // Every file is asked for even though the fifth does not complete, so the cleanup has to
        // cover the ones that finish after it as well.
        EXPECT_EQ(written.size(), 8u);
        // The seven files that were written completely have to be gone too.
        for (const std::string& file : written)
            EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_EQ(Files(Out()), std::set<std::string>());
        // The session's export operation ends as cancelled for a failure too. The helper's outcome
        // is what tells the two apart.
        EXPECT_EQ(exporter->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    }
}

TEST_F(ExportPipeline, AFullDiskFailsTheExportAndLeavesNoFileAndNoSession)
{
    // Every file may hold 2000 bytes, as on a disk that full: no file of the 9600 samples fits.
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 9600);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    AddClip(track, take, 0);
    AddClip(track, take, 20000);
    const HelperPtr helper = MakeHelper();
    {
        // A mono file needs about 8820 samples of 2 bytes, 17640 bytes, far above the limit. The
        // limit ends with this block, so the checks and TearDown can write again.
        const hbe::ScopedWriteLimit full(2000);
        Run(helper);
    }
    EXPECT_EQ(helper->GetOutcome(), Outcome::kFailed);
    // The writer's own reason has to reach the helper's error text.
    EXPECT_NE(zvcore::UTF16to8(helper->GetErrorText()).find("is full"), std::string::npos)
        << zvcore::UTF16to8(helper->GetErrorText());
    // Nothing half-written is left under any name, nor the session.
    EXPECT_EQ(Files(Out()), std::set<std::string>());
    EXPECT_EQ(exporter->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
}

TEST_F(ExportPipeline, TheRecordListsItsFilesByIdentifierWhicheverEndedFirst)
{
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 4800);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    for (const int64_t at : {0, 10000, 20000, 30000, 40000})
        AddClip(track, take, at);
    const HelperPtr helper = MakeHelper();
    Run(helper);
    ASSERT_EQ(helper->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(helper->GetErrorText());
    // Five stereo clips give ten files, enough of them for some to end out of order.
    ASSERT_EQ(record->files.size(), 10u);
    std::vector<uint32_t> ids;
    std::set<std::string> names;
    for (const auto& file : record->files) {
        ids.push_back(file->fileId);
        names.insert(fs::path(zvcore::UTF16to8(file->path)).filename().string());
    }
    // The files are made several at once, so the order in which they end is not that of their
    // identifiers. The record has to be in order all the same.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // A set drops duplicates, so equal sizes mean that no identifier was given twice.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), ids.size());
    names.insert("Mix.omf");
    EXPECT_EQ(Files(Out()), names);
}

TEST_F(ExportPipeline, AFailedOrCancelledFileLeavesNoFileAndNoSession)
{
    // A mono file on a stereo track (a stereo version in stage 2) used by two clips, one of
    // which is stretched (its own file in stage 3): the scripted writes make each file, the
    // one the stretch's write asks for (the second) ends as the row says.
    const struct {
        const char* what;
        ScriptedOperation::End end;
        Outcome outcome;
    } rows[] = {
        {"a cancel in stage 3", ScriptedOperation::End::kCancel, Outcome::kCancelled},
        {"a failed write in stage 3", ScriptedOperation::End::kFail, Outcome::kFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        NewSession();
        // Both rows write to the same source folder, so each has a name of its own: takec.wav and
        // takef.wav.
        const WavePtr take = OpenWav(std::string("take") + (row.end == ScriptedOperation::End::kFail ? "f" : "c") + ".wav",
                                     1, 4800);
        ASSERT_TRUE(take);
        // The track has two channels and the file one. This difference is what makes the helper
        // write a stereo version.
        const auto track = AddTrack(2);
        AddClip(track, take, 0);
        const auto stretched = AddClip(track, take, 10000);
        // The parameters are read, changed and set back, so the ones not named here keep their
        // values.
        hbe::StretchParameters stretch = stretched->GetStretchParameters();
        stretch.stretchMode = hbe::StretchParameters::MODE_RENDERED;
        // Shorter: the first pass gives the clip no file of its own.
        stretch.stretchRatio = 0.75;
        stretched->SetStretchParameters(stretch);
        SetSavePeakFiles(true);
        const HelperPtr helper = MakeHelper();
        // Looks into the helper while it runs: the maker below is called in the middle of the
        // export.
        app::ExportPipelineTestPeer peer(*helper);

        std::vector<std::string> written;
        size_t versionsAtStage3 = 0;
        uint32_t versionReferencesAtStage3 = 0;
        app::ExportController::SetOperationMaker(
            [&](const app::ExportController::Settings&, const zvcore::filesupport::File& target, zvcore::UTF16String&) {
                written.push_back(target.NativePath());
                // The first write is the stereo version, the second the stretched clip's own file.
                // The books are read at this moment, because the cleanup after the failure may
                // change them.
                if (written.size() == 2) {
                    versionsAtStage3 = peer.StereoVersions().size();
                    // Read only if there is exactly one version, so begin() is not used on an
                    // empty map.
                    if (versionsAtStage3 == 1) {
                        const auto count = peer.References().find(peer.IdOf(peer.StereoVersions().begin()->second));
                        // 0 stands for a version that nobody counts, which the check after the run
                        // would report.
                        versionReferencesAtStage3 = count == peer.References().end() ? 0 : count->second;
                    }
                    return OperationPtr(new ScriptedOperation(row.end));
                }
                return OperationPtr(new ScriptedOperation(ScriptedOperation::End::kComplete, target.NativePath()));
            });
        Run(helper);
        app::ExportController::SetOperationMaker({});

        EXPECT_EQ(helper->GetOutcome(), row.outcome);
        // The list is read by number below, and a third write would mean that the export went on
        // after the failure.
        ASSERT_EQ(written.size(), 2u);
        // The stereo version was completed, yet it has to go as well, since the export it was made
        // for has failed.
        for (const std::string& file : written)
            EXPECT_FALSE(fs::exists(file)) << file;
        EXPECT_FALSE(fs::exists(Out() / "Mix.omf"));
        EXPECT_EQ(exporter->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
        // A failed or cancelled export must not leave the user's setting changed either.
        EXPECT_TRUE(SavePeakFiles());
        // The stereo version both clips used stays, counted once, when the stretched clip gets
        // a file of its own.
        EXPECT_EQ(versionsAtStage3, 1u);
        EXPECT_EQ(versionReferencesAtStage3, 1u);

        // Closes the session and its source before the next row, which makes a session at the same
        // path.
        session->SetDocumentReadyForClose();
        app::DocumentManager::Get().RemoveDocuments({session, take});
        take->SetDocumentReadyForClose();
        session.reset();
        // Lets the closing finish before a new session is made.
        Pump([] { return true; });
    }
}

TEST_F(ExportPipeline, NewFilesTakeTheFirstFreeNumberedOmfName)
{
    NewSession();
    const WavePtr kick = OpenWav("Kick.wav", 1, 100);
    ASSERT_TRUE(kick);
    fs::create_directories(Out());
    // Takes number 1 on disk, so the search has to go on to 2.
    hvtest::WriteFile(Out() / "Kick1.wav", "x");
    const HelperPtr helper(new ExportToOMFHelper);
    // The second argument chooses between the kinds of file: false gives names in .wav here, while
    // the helper without settings below gives .aif.
    helper->SetOMFSettings(true, false, false, 0);
    app::ExportPipelineTestPeer peer(*helper);
    peer.SetExportFolder(zvcore::UTF8to16(Out().string()));
    // The plain name is taken as well. It makes no difference to the result, which is the point of
    // the first check.
    hvtest::WriteFile(Out() / "Kick.wav", "x");
    // The unnumbered name is never a candidate; a name taken by the export counts as on disk.
    EXPECT_EQ(peer.GetNewFilePath(kick, false), zvcore::UTF8to16((Out() / "Kick2.wav").string()));
    // The name is in use by the export though no such file exists yet. This keeps files made at
    // the same time from getting the same name.
    peer.UseFileName(u"Kick2.wav");
    EXPECT_EQ(peer.GetNewFilePath(kick, false), zvcore::UTF8to16((Out() / "Kick3.wav").string()));
    // All numbers taken: no name, nothing written over.
    for (int n = 3; n <= 9999; ++n)
        peer.UseFileName(u"Kick" + zvcore::UTF8to16(std::to_string(n)) + u".wav");
    // With 1 on disk and 2 to 9999 in use, the search ends with an empty path, which the caller
    // has to take as a failure.
    EXPECT_TRUE(peer.GetNewFilePath(kick, false).empty());

    // The temporary folder when one is set, else the export folder.
    const HelperPtr aiff(new ExportToOMFHelper);
    app::ExportPipelineTestPeer other(*aiff);
    other.SetExportFolder(zvcore::UTF8to16(Out().string()));
    // Number 1 is free here although Kick1.wav exists, because the whole name with its extension
    // is compared. No temporary folder is set yet, so the path falls back to the export folder.
    EXPECT_EQ(other.GetNewFilePath(kick, true), zvcore::UTF8to16((Out() / "Kick1.aif").string()));
    ASSERT_TRUE(Settings::Get().SetValue(app::kSection_RootPrefsMediaTempDirs, app::kPref_MediaTempDirs_PrimaryTempPathWin,
                                         zvcore::UTF8to16((TempFolder() / "scratch").string()), nullptr, kSettingsFile));
    EXPECT_EQ(other.GetNewFilePath(kick, true), zvcore::UTF8to16((TempFolder() / "scratch" / "Kick1.aif").string()));
    // The temporary folder has no effect on a file that is to stay.
    EXPECT_EQ(other.GetNewFilePath(kick, false), zvcore::UTF8to16((Out() / "Kick1.aif").string()));
}

TEST(ExportToOMFHelperNames, KeepOnlyAsciiLettersAndDigitsUpTo24)
{
    // Characters that are not kept are dropped, not replaced, and the limit counts the ones that
    // remain. The row with hyphens has 51 characters but 26 letters, of which the first 24 stay.
    // Letters outside ASCII go as well, so of the fifth row a single "t" is left. A name may end
    // up empty.
    const struct {
        const char16_t* name;
        const char16_t* expected;
    } rows[] = {
        {u"Kick Drum_01 (take 2)", u"KickDrum01take2"},
        // 25 letters and digits: the 25th goes.
        {u"abcdefghijklmnopqrstuvwxy", u"abcdefghijklmnopqrstuvwx"},
        {u"a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z", u"abcdefghijklmnopqrstuvwx"},
        {u"!!! ... ???", u""},
        {u"\u00e9t\u00e9 \u97f3", u"t"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(app::ExportPipelineTestPeer::GetOMFCompatibleFileName(row.name), row.expected)
            << zvcore::UTF16to8(row.name);
}

TEST_F(ExportPipeline, SettingsOfTheRecordAndTheHandle)
{
    // Target sample types and the record's bit depth.
    const struct {
        // The first four types have a bit depth. The last two, 0 and 25, stand for types without
        // one and give 0.
        pliox::AudioSampleType type;
        uint32_t bits;
    } depths[] = {{pliox::AudioSampleType(10), 8},
                  {pliox::AudioSampleType(20), 16},
                  {pliox::AudioSampleType(30), 24},
                  {pliox::AudioSampleType(40), 32},
                  {pliox::AudioSampleType(0), 0},
                  {pliox::AudioSampleType(25), 0}};
    for (const auto& row : depths) {
        // A new helper for each row, without any call of SetOMFSettings, so the flag checked below
        // is the one of a helper left at its defaults.
        const HelperPtr helper(new ExportToOMFHelper);
        app::ExportPipelineTestPeer peer(*helper);
        peer.SetTargetSampleType(row.type);
        app::session::SessionInfo info;
        peer.ApplyExportSettingsToRecord(info);
        EXPECT_EQ(info.bitDepth, row.bits) << int(row.type);
        EXPECT_TRUE(info.reservedFlag);
        EXPECT_EQ(info.masterChannels, zvmediatypes::CreateStereoChannelLayout());
    }
    // Files beside the session: no embedding.
    {
        const HelperPtr helper(new ExportToOMFHelper);
        helper->SetOMFSettings(true, true, false, 0);
        app::session::SessionInfo info;
        app::ExportPipelineTestPeer(*helper).ApplyExportSettingsToRecord(info);
        // The flag is true for the helpers above and false once separate files are asked for.
        EXPECT_FALSE(info.reservedFlag);
    }

    // 4800 samples at a 48 kHz target are 4410 at the session's 44.1 kHz, whichever setter comes
    // second; whole files keep no handle.
    NewSession(44100);
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = 48000;
    // The conversion needs the target rate from one setter and the handle from the other.
    // Whichever comes second has to bring the result up to date: 4800 * 44100 / 48000 = 4410.
    for (const bool settingsFirst : {true, false}) {
        const HelperPtr helper(new ExportToOMFHelper);
        // No export operation is needed for this, as the handle depends on the session's rate
        // alone.
        helper->SetMultitrackExportOperation(nullptr, session);
        if (settingsFirst)
            helper->SetOMFSettings(true, true, false, 4800);
        helper->SetConvertSampleTypeParameters(parameters);
        if (!settingsFirst)
            helper->SetOMFSettings(true, true, false, 4800);
        EXPECT_EQ(app::ExportPipelineTestPeer(*helper).HandleLength(), 4410u) << settingsFirst;
    }
    const HelperPtr whole(new ExportToOMFHelper);
    // The third argument asks for whole files, and the given handle of 4800 is then dropped.
    whole->SetOMFSettings(true, true, true, 4800);
    EXPECT_EQ(app::ExportPipelineTestPeer(*whole).HandleLength(), 0u);
}

TEST_F(ExportPipeline, NewFileIdentifiersFollowTheLargestOfTheSession)
{
    const HelperPtr helper(new ExportToOMFHelper);
    app::ExportPipelineTestPeer peer(*helper);
    peer.SetRecord(new app::session::SessionInfo);
    peer.RegisterSessionFiles();
    // A session without files starts at 1.
    EXPECT_EQ(peer.NextFileId(), 1u);

    const HelperPtr other(new ExportToOMFHelper);
    app::ExportPipelineTestPeer second(*other);
    const boost::intrusive_ptr<app::session::SessionInfo> info(new app::session::SessionInfo);
    // The largest identifier is in the middle, so neither the last one plus one (6) nor the number
    // of files plus one (4) would pass for the right answer of 8.
    for (const uint32_t id : {3u, 7u, 5u}) {
        info->files.emplace_back(new app::session::WaveFileInfo);
        info->files.back()->fileId = id;
        // The file does not exist. Registering it has to count its identifier all the same.
        info->files.back()->path = u"/nowhere/a.wav";
    }
    second.SetRecord(info);
    second.RegisterSessionFiles();
    EXPECT_EQ(second.NextFileId(), 8u);
}

TEST_F(ExportPipeline, TheLastReferencedSaveRebuildsTheRecordAndACancelledOneCancelsTheExport)
{
    NewSession();
    const WavePtr take = OpenWav("take.wav", 2, 4800);
    ASSERT_TRUE(take);
    const auto track = AddTrack(2);
    const auto low = AddClip(track, take, 0);
    // Starts at 2400 while the lower clip runs to 4800, so the two overlap by 2400 samples and the
    // lower one has to be trimmed.
    const auto high = AddClip(track, take, 2400);
    // The order decides which clip is cut, so it is set here and not left to the order of adding.
    high->SetZOrder(low->GetZOrder() + 1);

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "a cancelled save" : "two saves");
        const HelperPtr helper = MakeHelper();
        app::ExportPipelineTestPeer peer(*helper);
        // The operations are made but not started. The test starts them by hand and so decides
        // when each save ends.
        const OperationPtr first(new ScriptedOperation(ScriptedOperation::End::kComplete));
        const OperationPtr second(
            new ScriptedOperation(cancel ? ScriptedOperation::End::kCancel : ScriptedOperation::End::kComplete));
        // Has to come before the export is started, which looks for pending saves to wait for.
        helper->SetReferencedFilesBeingSaved({{session, first}, {take, second}});
        // The pipeline waits, and the record given to it stays, while saves are pending.
        helper->OMFExportCheckAndConform(record, zvcore::UTF8to16(Out().string()));
        ASSERT_TRUE(first->ProcessStart(true));
        // One save has ended and one is pending, so the record must not have been rebuilt yet.
        EXPECT_EQ(peer.Record(), record);
        ASSERT_TRUE(second->ProcessStart(true));
        EXPECT_TRUE(Pump([&] { return helper->GetOutcome() != Outcome::kRunning; }));
        if (cancel) {
            EXPECT_EQ(helper->GetOutcome(), Outcome::kCancelled);
            EXPECT_EQ(exporter->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
            // A cancelled save leaves the first record in place: it ends the export before a
            // rebuild.
            EXPECT_EQ(peer.Record(), record);
            continue;
        }
        // A new record, trimmed like the first, handed to the export and exported.
        EXPECT_NE(peer.Record(), record);
        // The export operation has to hold the rebuilt record too, or it would write out the old
        // one.
        EXPECT_EQ(dynamic_cast<app::ExportMultitrackOperation&>(*exporter).GetSessionInfo(), peer.Record());
        EXPECT_EQ(helper->GetOutcome(), Outcome::kExported) << zvcore::UTF16to8(helper->GetErrorText());
        // Gives an empty list when there is no track, so the size check below fails in an orderly
        // way instead of reading past the end. The reference keeps the temporary alive.
        const auto& clips = peer.Record()->audioTracks.size() > 0 ? peer.Record()->audioTracks[0]->clips
                                                                  : decltype(peer.Record()->audioTracks[0]->clips)();
        ASSERT_EQ(clips.size(), 2u);
        // The lower clip ends where the higher begins (at the target rate).
        EXPECT_EQ(clips[0]->startTime + clips[0]->duration, clips[1]->startTime);
    }
}

} // namespace
