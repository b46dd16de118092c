// Exporting a session's mixdown to files one at a time: the planned names (suffixes, one file
// alone, two tracks of one name, a track name that would leave the folder), the summary and the
// formats for the dialog, and exports run to their end: the files in order with their channels
// and samples, what becomes of each exported document, a save that fails, and a range with
// nothing in it.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Saving/MultitrackMixdownHelper.h"
#include "Constants/TypeIdentifiers.h"
#include "Undo/MultiUndoer.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "Document/DocumentManager.h"
#include "MediaTestFiles.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxHost.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

namespace fs = std::filesystem;
using Helper = app::MultitrackMixdownHelper;
using HelperPtr = boost::intrusive_ptr<Helper>;

// The path library works in narrow strings here, while the helper and its settings take UTF-16.
std::u16string U(const fs::path& path) { return zvcore::UTF8to16(path.string()); }

// Gives each test a session with two stereo tracks and an empty output folder. Exports run
// asynchronously, so tests start them and then call Pump, which works through the main-thread
// queue until they are over.
class MultitrackMixdownHelperTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // Comes before any asynchronous work, because Pump later runs the main-thread queue from
        // this thread.
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        // The export's last folder is kept in the machine's own settings.
        ASSERT_TRUE(app::ApplicationSettings::Get().Initialize(false, kLocal, nullptr));
        fs::create_directories(Out());
        session_ = sessiontest::NewSession(0, u"Mix.hvsx");
        // Two stereo tracks, the second named Vox and quieter, each a ramp of its own.
        first_ = sessiontest::AddTrack(session_);
        vox_ = sessiontest::AddTrack(session_);
        vox_->SetName(u"Vox");
        // Both clips cover the same 4800 samples but at different scales, so a file holding the
        // wrong track, or the sum of both, would not match Vox alone.
        sessiontest::AddClip(session_, first_, 0, kLength, Ramp(0.5f));
        sessiontest::AddClip(session_, vox_, 0, kLength, Ramp(0.25f));
    }
    void TearDown() override
    {
        // The condition is always true, so this waits only for the asynchronous queue to fall idle
        // before documents are taken away.
        Pump([] { return true; });
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The list is copied first because RemoveDocuments changes the range these iterators walk,
        // and the loop below still needs the documents.
        const app::DocumentManager::DocumentList open(manager.DocumentBegin(), manager.DocumentEnd());
        manager.RemoveDocuments(open);
        for (const auto& document : open)
            document->SetDocumentReadyForClose();
        session_->SetDocumentReadyForClose();
        session_.reset();
        // Closing documents may queue more work; it runs here, while the host is still up.
        Pump([] { return true; });
        hbe::PlioxHost::Instance().Terminate();
        app::ApplicationSettings::Get().Terminate(kLocal, false);
        std::error_code ignored;
        // Gives the owner's rights back in case a test left the folder read-only, which would
        // hinder its removal. The error_code overload keeps a missing folder from throwing.
        fs::permissions(Out(), fs::perms::owner_all, fs::perm_options::add, ignored);
        IsolatedFolders::TearDown();
    }

    // Builds a sawtooth that repeats every 200 samples, with the right channel the negative of the
    // left. At scale 0.25, sample 100 is 0.125 on the left and -0.125 on the right, so swapped
    // channels show up at once.
    static boost::intrusive_ptr<hbe::AudioSourceSequence> Ramp(float scale)
    {
        const auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"ramp", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
        std::vector<float> left(kLength), right(kLength);
        for (int64_t i = 0; i < kLength; ++i) {
            left[size_t(i)] = scale * float(i % 200) / 200.0f;
            right[size_t(i)] = -left[size_t(i)];
        }
        const float* planes[] = {left.data(), right.data()};
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, kLength, 2, planes, 48000), false));
        return sequence;
    }
    // The queue must be idle before the caller's condition is even looked at, and the wait gives
    // up after 60 seconds. Callers check the result so that a stuck export fails the test.
    static bool Pump(const std::function<bool()>& done)
    {
        return zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return hbe::AsyncQueueManager::IsIdle() && done(); }, std::chrono::seconds(60));
    }

    fs::path Out() const { return TempFolder() / "out"; }
    // The base file only supplies the stem and extension when several files are planned: Mix.wav
    // gives Mix_Mono.wav. A single export uses the name as it is.
    zvcore::filesupport::File Base() const { return zvcore::filesupport::File(U(Out() / "Mix.wav")); }

    // Sets location and options explicitly, since a new helper starts out with the location of the
    // last export.
    HelperPtr MakeHelper(bool closeWhenDone = true) const
    {
        const HelperPtr helper(new Helper(session_));
        // Has to be a reference: the edits below must reach the helper's own settings, not a copy.
        app::BatchSaveSettings& settings = helper->GetBatchSaveSettings();
        settings.SetPluginFilterID(hbe::PlioxHandlerID(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave)));
        settings.SetLocation(U(Out()));
        settings.SetLocationOptions(false, true);
        settings.SetDoneActionSettings(false, closeWhenDone);
        return helper;
    }

    // Parallel lists: index i in each of them belongs to the i-th callback of one export.
    struct Written {
        std::vector<std::string> paths;
        std::vector<int> statuses;
        std::vector<zvcore::utility::Guid> filters, types;
    };
    // Runs one export to its end and records every callback. The lambda holds written by
    // reference, so it must outlive the export; waiting for IsExporting to turn false before
    // returning ensures that in a normal run.
    static void Export(const HelperPtr& helper, const zvcore::filesupport::File& base, Written& written)
    {
        helper->BeginExport(base, [&written](boost::intrusive_ptr<hbe::AsyncOperation> step, const zvcore::UTF16String& path,
                                             const zvcore::utility::Guid& filter, const zvcore::utility::Guid& type) {
            written.paths.push_back(zvcore::UTF16to8(path));
            // The status is read at the moment of the callback, so it shows the step as it was
            // when reported.
            written.statuses.push_back(step->GetOperationStatus());
            written.filters.push_back(filter);
            written.types.push_back(type);
        });
        EXPECT_TRUE(Pump([&] { return !helper->IsExporting(); }));
    }
    // Strips the folder after checking that each file lies directly in Out(), so a track name that
    // escaped the folder would fail here even if its last part looked right.
    std::vector<std::string> Names(const std::vector<zvcore::filesupport::File>& files) const
    {
        std::vector<std::string> names;
        for (const auto& file : files) {
            EXPECT_EQ(file.Parent().FullPath(), U(Out()));
            names.push_back(zvcore::UTF16to8(file.GetName()));
        }
        return names;
    }

    // A tenth of a second at 48 kHz, and 24 whole periods of the ramp.
    static constexpr int64_t kLength = 4800;
    static constexpr auto kLocal = app::ApplicationSettings::NonExportableSettingsFile;
    sessiontest::SessionPtr session_;
    sessiontest::TrackPtr first_, vox_;
};

TEST_F(MultitrackMixdownHelperTest, TheFilesAreNamedAfterTheBaseFile)
{
    struct Case {
        const char* what;
        std::vector<Helper::MasterExportType> masters;
        std::vector<std::u16string> tracks; // names given to added tracks ("Vox": the Vox track)
        std::vector<std::string> names;
    };
    // Masters come out in the order of their set, not of adding: stereo is added first, yet Mono
    // leads. A lone export gets no suffix, a repeated name gets _2, and the slash in "../x" turns
    // into a hyphen.
    const Case cases[] = {
        {"masters mono and stereo and Vox", {Helper::kMasterExportType_Stereo, Helper::kMasterExportType_Mono}, {u"Vox"},
         {"Mix_Mono.wav", "Mix_Stereo.wav", "Mix_Vox.wav"}},
        {"one planned export", {Helper::kMasterExportType_51}, {}, {"Mix.wav"}},
        {"two tracks named alike", {}, {u"Vox", u"Vox"}, {"Mix_Vox.wav", "Mix_Vox_2.wav"}},
        {"a name that would leave the folder", {}, {u"Vox", u"../x"}, {"Mix_..-x.wav", "Mix_Vox.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HelperPtr helper = MakeHelper();
        for (const auto type : c.masters)
            helper->AddExportMaster(type);
        for (const std::u16string& name : c.tracks) {
            // The first "Vox" in a list stands for the fixture's track; a second one finds it
            // already in the set and falls through to make a new track of the same name.
            if (name == u"Vox" && helper->GetTrackExportSet().count(vox_) == 0) {
                helper->AddExportTrack(vox_);
                continue;
            }
            // Tracks added here stay in the session for later cases, but each case has a new
            // helper that exports only what it was given.
            const auto track = sessiontest::AddTrack(session_);
            track->SetName(name);
            helper->AddExportTrack(track);
        }
        auto names = Names(helper->GetExportFiles(Base()));
        // Sorting also makes the two-Vox case stable: whichever track gets _2, "Mix_Vox.wav" sorts
        // first because '.' comes before '_'.
        if (c.tracks.size() > 1) // the track set is ordered by pointer, not by name
            std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(helper->IsSingleFileExport(), c.names.size() == 1);
    }
}

TEST_F(MultitrackMixdownHelperTest, TheSummaryAndTheFormatsForTheDialog)
{
    const HelperPtr helper = MakeHelper();
    helper->SetMixdownExportStyle(app::kExportMixdownStyle_TimeSelection);
    helper->SetIncludeEditOriginal(true);
    helper->AddExportMaster(Helper::kMasterExportType_51);
    helper->AddExportMaster(Helper::kMasterExportType_Stereo);
    vox_->SetName(u"Drums");
    helper->AddExportTrack(vox_);
    // The text has one line each for the range, the exports and the link option. Masters precede
    // tracks, and stereo precedes 5.1 although it was added later.
    EXPECT_EQ(helper->GetExportDescription(),
              u"Time Selection\nMaster (stereo), Master (5.1), Drums\nEmbed Edit Original link data");
    helper->SetIncludeEditOriginal(false);
    EXPECT_EQ(helper->GetExportDescription(), u"Time Selection\nMaster (stereo), Master (5.1), Drums");

    // A stereo master and a stereo track at the session's rate: one format.
    helper->ResetExportList();
    helper->AddExportMaster(Helper::kMasterExportType_Stereo);
    helper->AddExportTrack(vox_);
    const auto formats = helper->GetExportAudioFormats();
    // ASSERT, because formats[0] is read right after it.
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].GetChannelCount(), 2);
    EXPECT_EQ(formats[0].GetSampleRate(), 48000);
}

// Stereo is added before mono, but the files must appear in planned order, with one callback for
// each.
TEST_F(MultitrackMixdownHelperTest, AnExportWritesEachFileInTurn)
{
    const HelperPtr helper = MakeHelper();
    helper->AddExportMaster(Helper::kMasterExportType_Stereo);
    helper->AddExportMaster(Helper::kMasterExportType_Mono);
    helper->AddExportTrack(vox_);
    Written written;
    Export(helper, Base(), written);
    EXPECT_TRUE(helper->GetExportMessage().empty()) << zvcore::UTF16to8(helper->GetExportMessage());
    const std::vector<std::string> expected = {(Out() / "Mix_Mono.wav").string(), (Out() / "Mix_Stereo.wav").string(),
                                               (Out() / "Mix_Vox.wav").string()};
    EXPECT_EQ(written.paths, expected);
    EXPECT_EQ(written.statuses, std::vector<int>(3, hbe::kAsyncOperationStatus_Completed));
    for (size_t i = 0; i < written.types.size(); ++i) {
        EXPECT_EQ(written.types[i], app::kWaveDocumentID);
        EXPECT_EQ(written.filters[i], hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    }
    const mediatest::SoundFile mono = mediatest::ReadSoundFile(expected[0]);
    const mediatest::SoundFile stereo = mediatest::ReadSoundFile(expected[1]);
    const mediatest::SoundFile vox = mediatest::ReadSoundFile(expected[2]);
    EXPECT_EQ(mono.channels, 1);
    EXPECT_EQ(stereo.channels, 2);
    // These two ASSERTs guard the loop below, which indexes interleaved samples up to 2 * 4799 + 1
    // = 9599.
    ASSERT_EQ(vox.channels, 2);
    ASSERT_EQ(vox.frames, kLength);
    // The track's file is its mixdown: its clip at unity.
    for (int64_t i = 0; i < kLength; ++i) {
        // The same formula as Ramp(0.25f): sample 150 must be 0.1875 on the left and -0.1875 on
        // the right, with nothing of the first track mixed in.
        const float x = 0.25f * float(i % 200) / 200.0f;
        ASSERT_NEAR(vox.samples[size_t(2 * i)], x, 1e-6f) << i;
        ASSERT_NEAR(vox.samples[size_t(2 * i + 1)], -x, 1e-6f) << i;
    }
    // The sets are consumed.
    EXPECT_TRUE(helper->GetMasterExportSet().empty());
    EXPECT_TRUE(helper->GetTrackExportSet().empty());
    // The settings the export ran with are the next helper's.
    const HelperPtr next(new Helper(session_));
    EXPECT_EQ(next->GetBatchSaveSettings().GetLocation(), U(Out()));
}

TEST_F(MultitrackMixdownHelperTest, TheExportedDocumentsStayOpenOnlyWhenAsked)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed when done" : "kept open");
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Counted anew in each pass, because the first pass leaves its two documents open until
        // TearDown.
        const size_t before = size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));
        const HelperPtr helper = MakeHelper(close);
        helper->AddExportMaster(Helper::kMasterExportType_Stereo);
        helper->AddExportTrack(vox_);
        Written written;
        Export(helper, Base(), written);
        ASSERT_EQ(written.paths.size(), 2u);
        const size_t after = size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd()));
        // The subtraction is unsigned, so a count that dropped would wrap to a huge number and
        // fail as well.
        EXPECT_EQ(after - before, close ? 0u : 2u);
        // In the second pass this also covers the documents kept from the first, which closing the
        // new ones must not touch.
        for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
            if (const auto* wave = dynamic_cast<app::WaveDocument*>(it->get()))
                EXPECT_TRUE(wave->GetUndoer()) << "an open document is not ready for close";
    }
}

TEST_F(MultitrackMixdownHelperTest, AnExportThatCannotGoOnEndsTheJob)
{
    struct Case {
        const char* what;
        bool readOnly;
        bool emptySelection;
        // The folder made under this name holds another folder, so a file cannot simply take its
        // place, even with overwriting.
        const char* blocked;               // a folder where this file would go (null: none)
        std::vector<std::string> existing; // of Mix_Mono.wav, Mix_Stereo.wav, Mix_Vox.wav afterwards
    };
    // In the first case mono is written, stereo meets the folder, and Vox is not attempted. The
    // other two cases leave no file at all.
    const Case cases[] = {
        {"a save that fails ends the chain", false, false, "Mix_Stereo.wav", {"Mix_Mono.wav"}},
        {"a read-only folder", true, false, nullptr, {}},
        {"an empty time selection", false, true, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && ::geteuid() == 0)
            continue; // permissions do not hold the super-user back
        // Starts from an empty folder so that files of the previous case are not counted; this
        // relies on the rights being restored at the end of the loop.
        fs::remove_all(Out());
        fs::create_directories(Out());
        if (c.blocked)
            fs::create_directories(Out() / c.blocked / "inside");
        // Without the write right no file can be created, while read and execute still let the
        // check below look up names in the folder.
        if (c.readOnly)
            fs::permissions(Out(), fs::perms::owner_read | fs::perms::owner_exec);
        const HelperPtr helper = MakeHelper();
        // The zero-length selection matters only because the style makes the export follow the
        // time selection.
        if (c.emptySelection) {
            helper->SetMixdownExportStyle(app::kExportMixdownStyle_TimeSelection);
            session_->SetTimeSelection(0, 0, app::kCTISync_None, true);
        }
        helper->AddExportMaster(Helper::kMasterExportType_Mono);
        helper->AddExportMaster(Helper::kMasterExportType_Stereo);
        helper->AddExportTrack(vox_);
        Written written;
        Export(helper, Base(), written);
        EXPECT_FALSE(helper->IsExporting());
        // The message tells failure from success: after the export that works, it is empty.
        EXPECT_FALSE(helper->GetExportMessage().empty());
        std::vector<std::string> existing;
        // Looks for regular files, since in the first case the blocking folder itself is called
        // Mix_Stereo.wav.
        for (const char* name : {"Mix_Mono.wav", "Mix_Stereo.wav", "Mix_Vox.wav"})
            if (fs::is_regular_file(Out() / name))
                existing.push_back(name);
        EXPECT_EQ(existing, c.existing);
        // Nothing is planned after the step that failed.
        EXPECT_LE(written.paths.size(), c.existing.size() + 1);
        // The session takes the next job.
        const auto next = session_->MixdownAllToNewFile();
        EXPECT_TRUE(next);
        // Accepts Completed and any status ordered after it, so this shows that the job ended, not
        // how.
        EXPECT_TRUE(Pump([&] { return next && next->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
        // Gives write access back, which the next case needs to empty the folder.
        fs::permissions(Out(), fs::perms::owner_all);
    }
}

} // namespace
