// The links from clips to their source documents, conformed copies of sources in another format,
// and whether the selected clips can be merged.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "TempFolders.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Metadata/Metadata.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "SessionRecords/SessionInfo.h"
#include "Wave/WaveDocument.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/VideoClipTrack.h"
#include "hbe/VideoTrackGroup.h"

namespace {

namespace fs = std::filesystem;
using namespace sessiontest;
using WavePtr = boost::intrusive_ptr<app::WaveDocument>;
using Code = app::MultitrackDocument::MergeClipReturnCode;

/// A session in a folder of its own.
class FolderSession : public app::MultitrackDocument {
public:
    // The session file is named inside the given folder, and its directories are set to match.
    // Files that the session writes, such as conformed copies, therefore land in the test's
    // temporary folder.
    explicit FolderSession(const fs::path& folder)
        : MultitrackDocument(new app::AssetSpecifier(zvcore::UTF8to16((folder / "Mix.hvsx").string())), 48000,
                             zvmediatypes::CreateStereoChannelLayout())
    {
        SetDirectories(zvcore::filesupport::Dir(zvcore::UTF8to16(folder.string())), u"Mix");
    }
    using MultitrackDocument::FindFileID;
};

// Every test has its own temporary folder, a session in it with one audio track, and wave
// documents that are opened through the shared document manager.
class MultitrackDocumentLinks : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        // The session makes new wave documents through this replaceable function, which has to be
        // in place before a test asks for a conformed copy. It is static, so TearDown puts an
        // empty one back.
        app::SessionServices::SetNewWaveDocumentFromWaveDocument(&app::DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
        session = new FolderSession(root.Path());
        track = AddTrack(session);
    }
    void TearDown() override
    {
        // Conversions run on worker threads and finish on the main thread. Both have to be done
        // before documents are closed and the service function is taken away.
        EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager& manager = app::DocumentManager::Get();
        // Begin is asked for anew in each round, because removing a document changes the list that
        // is being walked. The loop ends when the manager holds nothing more, including documents
        // that the session itself added.
        while (manager.DocumentBegin() != manager.DocumentEnd()) {
            // This copy keeps the document alive after the manager has let go of it, so that it
            // can still be told to close.
            const auto document = *manager.DocumentBegin();
            manager.RemoveDocument(document);
            document->SetDocumentReadyForClose();
        }
        if (session)
            session->SetDocumentReadyForClose();
        app::SessionServices::SetNewWaveDocumentFromWaveDocument({});
        hvtest::IsolatedFolders::TearDown();
    }

    /// An open waveform document of `channels` at `rate`, `length` samples of a 1 kHz sine at half scale.
    WavePtr NewWave(int channels, int rate, int64_t length = 4410, const zvcore::UTF16String& path = u"/sources/Take.wav")
    {
        // The channel number is ignored, so all channels carry the same sine. At 48000 Hz one
        // period of 1 kHz is 48 samples and at 44100 Hz it is 44.1; the peak is 0.5 at either
        // rate.
        const auto sequence = rendertest::Generated(channels, length, rate, [rate](int, int64_t i) {
            return float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / rate));
        });
        hbe::ExtendedErrorInfo errors;
        const auto asset = app::WaveAsset::Create(new app::AssetSpecifier(path), u"Take", sequence->GetAudioFormat(),
                                                  nullptr, sequence, errors);
        const WavePtr wave = boost::dynamic_pointer_cast<app::WaveDocument>(
            app::WaveDocument::Create(boost::dynamic_pointer_cast<app::WaveAsset>(asset)));
        wave->GetAsset()->SetFullPath(path);
        // Being listed in the manager is what makes the document an open one here. Tests close a
        // source by removing it again.
        app::DocumentManager::Get().AddDocuments({wave});
        return wave;
    }
    ClipPtr ClipOf(const WavePtr& wave, int64_t start)
    {
        // The clip plays the sequence of the wave's asset itself and is 100 samples long, far less
        // than the 4410 samples of a default source.
        return AddClip(session, track, start, start + 100, wave->GetWaveAsset()->GetAudioSourceSequence(false));
    }
    void Select(const app::MultitrackDocument::ClipList& clips)
    {
        session->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }

    hvtest::TempDir root;
    boost::intrusive_ptr<FolderSession> session;
    TrackPtr track;
};

// Closing a source leaves its clips in the session but takes them offline. They keep the specifier
// of the file they played, and a clone takes that over, so both can be linked to a file again.
TEST_F(MultitrackDocumentLinks, AClosedSourcesClipsGoOfflineRememberingItsFileAndCopiesInheritIt)
{
    const WavePtr wave = NewWave(2, 48000);
    const ClipPtr first = ClipOf(wave, 0), second = ClipOf(wave, 200);
    const zvcore::utility::Guid content = zvcore::utility::Guid::Create();
    first->SetOfflineContentID(content);
    app::DocumentManager& manager = app::DocumentManager::Get();
    // The session is listed before the wave is removed, so the source closes under an open
    // session. Its clips are expected to be offline from then on.
    manager.AddDocuments({session});
    manager.RemoveDocument(wave);
    manager.RemoveDocument(session);
    wave->SetDocumentReadyForClose();

    // The flag says whether offline clips are included. With the only source closed, false finds
    // none and true finds both.
    std::set<app::MultitrackDocument::ClipPtr> online, all;
    session->GetAllClipsInDocument(false, online);
    session->GetAllClipsInDocument(true, all);
    EXPECT_TRUE(online.empty());
    EXPECT_EQ(all, (std::set<app::MultitrackDocument::ClipPtr>{first, second}));

    // A copy of the offline clip is relinkable like it.
    const auto copy = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(first->Clone(true));
    // The copy is moved to 400 to 500, clear of the two clips at 0 to 100 and 200 to 300, before
    // it goes onto the same track.
    copy->SetTimes(400, 500, 0);
    ASSERT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(copy, track, true, false));
    std::map<app::MultitrackDocument::ClipPtr, boost::intrusive_ptr<app::AssetSpecifier>> offline;
    session->GetClipToOfflineSpecifierMap(offline);
    // Looking up a clip that is not in the map would insert a null pointer, so this one check
    // covers both a missing entry and an empty one, and must precede the access to the path below.
    ASSERT_TRUE(offline[copy]);
    EXPECT_EQ(offline[copy]->GetPath(), u"/sources/Take.wav");

    // Relinking: one offline clip, not two, not an online one.
    Select({first});
    EXPECT_TRUE(session->CanLinkMedia());
    Select({first, second});
    EXPECT_FALSE(session->CanLinkMedia());
    // Its source has the same default path as the closed one but is open, so what decides here is
    // the state of the clip and not the path.
    const ClipPtr online2 = ClipOf(NewWave(2, 48000), 600);
    Select({online2});
    EXPECT_FALSE(session->CanLinkMedia());
}

// A null clip stands for the first selected clip. With nothing selected there is no document to
// return, and the result is null.
TEST_F(MultitrackDocumentLinks, TheDocumentOfNoClipIsThatOfTheFirstSelected)
{
    const WavePtr wave = NewWave(2, 48000);
    const ClipPtr clip = ClipOf(wave, 0);
    EXPECT_FALSE(session->GetDocumentForClip(nullptr));
    Select({clip});
    EXPECT_EQ(session->GetDocumentForClip(nullptr), wave);
    EXPECT_EQ(session->GetDocumentForClip(clip), wave);
}

// A copy is made when the channel count or the rate differs from the wanted format or when it is
// forced; null means that the source can be used as it is, or that no copy could be made.
TEST_F(MultitrackDocumentLinks, ConformedCopiesOnlyWhereTheFormatDiffers)
{
    const WavePtr same = NewWave(2, 48000), mono = NewWave(1, 48000);
    const zvcore::UTF16String folder = session->GetRenderedFilesDir().Parent().FullPath() + u"/Conformed Files";
    const hbe::AudioFormat stereo48 = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    EXPECT_FALSE(session->CreateConformedDocument(same, folder, stereo48, {}, false, false, false, false));
    // This shorter form is given no folder or format. The result is null here too, since the
    // source already matches the session.
    EXPECT_FALSE(session->CreateConformedDocument(same, 0)) << "nothing to conform";
    // Compared with the first call just the third of the four flags has changed, and it brings
    // about a copy although the format matches.
    EXPECT_TRUE(session->CreateConformedDocument(same, folder, stereo48, {}, false, false, true, false)) << "forced";
    const auto copy = session->CreateConformedDocument(mono, folder, stereo48, {}, false, false, false, false);
    ASSERT_TRUE(copy) << "another channel count";
    EXPECT_EQ(fs::path(zvcore::UTF16to8(copy->GetAsset()->GetAssetSpecifier()->GetPath())).parent_path(),
              fs::path(zvcore::UTF16to8(folder)));

    // A folder that cannot be made: no copy.
    const fs::path blocker = hvtest::WriteFile(root / "blocker", "x");
    // blocker is a plain file, so no folder can be created beneath it. The mono source does need a
    // copy, which leaves the folder as the reason for the null result.
    EXPECT_FALSE(session->CreateConformedDocument(mono, zvcore::UTF8to16((blocker / "sub").string()), stereo48, {},
                                                  false, true, false, false));
}

// Follows one conversion from 44100 to 48000 Hz: the clip is linked to the copy at once, stays
// offline while the samples are computed, and plays the copy when they are there.
TEST_F(MultitrackDocumentLinks, ASourceAtAnotherRateIsConvertedBeforeItsClipsPlayIt)
{
    // One second at the source's rate. The copy should therefore hold 48000 samples at 48000 Hz,
    // with one sample of tolerance for rounding.
    const int64_t length = 44100;
    const WavePtr source = NewWave(1, 44100, length);
    const ClipPtr clip = ClipOf(source, 1000);
    const auto conformed = session->CreateConformedDocument(source, 1000);
    ASSERT_TRUE(conformed);
    EXPECT_EQ(fs::path(zvcore::UTF16to8(conformed->GetAsset()->GetAssetSpecifier()->GetPath())).parent_path(),
              root.Path() / "Conformed Files");
    // From here on the clip belongs to the copy, although that has no finished audio yet. That is
    // why its document is already the copy in the next check while the clip is still offline.
    session->AssociateConformingDocumentToClip(conformed, clip);
    EXPECT_EQ(session->GetDocumentForClip(clip), conformed);
    EXPECT_TRUE(clip->IsOffline()) << "silent until the copy is ready";
    EXPECT_TRUE(session->ReferencesConformingDocument(conformed));
    // The session refuses to close while a conversion it waits for is under way. The tests use the
    // same condition as the sign that the conversion has ended, whether it succeeded or not.
    EXPECT_FALSE(session->CanClose());
    ASSERT_TRUE(asynctest::PumpUntil([&] { return session->CanClose(); }));
    EXPECT_FALSE(session->ReferencesConformingDocument(conformed));
    // The clip has to play the very sequence of the copy's asset. A separate sequence with equal
    // samples would not pass.
    EXPECT_EQ(clip->GetTrueAudioSourceSequence(), conformed->GetWaveAsset()->GetAudioSourceSequence(false));
    EXPECT_FALSE(clip->IsOffline());

    const auto sequence = conformed->GetWaveAsset()->GetAudioSourceSequence(false);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->GetAudioFormat().GetSampleRate(), 48000);
    EXPECT_NEAR(double(sequence->GetDuration()), 48000.0, 1.0);
    const auto original = source->GetWaveAsset()->GetAudioSourceSequence(false);
    EXPECT_EQ(original->GetAudioFormat().GetSampleRate(), 44100) << "the source is left alone";
    // Both measurements start 0.1 s in, at 4410 of 44100 and 4800 of 48000, and 35280 and 38400
    // are both 0.8 s at their rates. The same stretch is compared, away from the beginning, where
    // a rate conversion filter settles.
    const double before = rendertest::SineAmplitude(rendertest::Range(*original, 0, 0, length), 4410, 35280, 1000.0, 44100);
    const double after = rendertest::SineAmplitude(rendertest::Range(*sequence, 0, 0, 48000), 4800, 38400, 1000.0, 48000);
    // The level ratio in decibels. A tolerance of 0.1 dB allows the amplitude to differ by a
    // little over one percent, for example 0.5 becoming 0.505.
    EXPECT_NEAR(20 * std::log10(after / before), 0.0, 0.1);
}

TEST_F(MultitrackDocumentLinks, AFailedConversionDropsTheCopy)
{
    // Twenty seconds of audio make the conversion long enough to be still under way when it is
    // cancelled below.
    const WavePtr source = NewWave(1, 44100, 44100 * 20);
    const ClipPtr clip = ClipOf(source, 0);
    const auto conformed = session->CreateConformedDocument(source, 0);
    ASSERT_TRUE(conformed);
    session->AssociateConformingDocumentToClip(conformed, clip);
    // This makes sure that there is a reference to lose; the checks after the cancel would
    // otherwise hold from the beginning.
    ASSERT_TRUE(session->ReferencesDocument(conformed));
    conformed->CancelBusy();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return session->CanClose(); }));
    // The copy leaves both records, the one of conversions being waited for and the one of
    // documents in use. The clip does not fall back to the source at the wrong rate but stays
    // offline.
    EXPECT_FALSE(session->ReferencesConformingDocument(conformed));
    EXPECT_FALSE(session->ReferencesDocument(conformed));
    EXPECT_TRUE(clip->IsOffline());
}

// The session is closed and released while the conversion still works for it. The job has to come
// to its end by itself; a call into the released session would be a use after free.
TEST_F(MultitrackDocumentLinks, ASessionClosedWhileItsSourceIsConvertedIsNotReached)
{
    const WavePtr source = NewWave(1, 44100, 44100 * 20);
    ASSERT_TRUE(session->CreateConformedDocument(source, 0));
    session->SetDocumentReadyForClose();
    session.reset();
    EXPECT_TRUE(asynctest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
}

// Finds the record that describes a clip's source and returns its position in the list. The path
// decides when there is one, and the document identifier when the source has no file.
TEST_F(MultitrackDocumentLinks, FileIdentifiersByPathElseByDocument)
{
    using Files = std::vector<boost::intrusive_ptr<app::session::WaveFileInfo>>;
    const auto record = [](const zvcore::UTF16String& path, const zvcore::utility::Guid& id) {
        boost::intrusive_ptr<app::session::WaveFileInfo> info(new app::session::WaveFileInfo);
        info->path = path;
        info->documentId = id;
        return info;
    };
    // This source is closed again right away, so that its clip is offline and has just the
    // remembered path to go by.
    const WavePtr closed = NewWave(2, 48000, 4410, u"/sources/Take.wav");
    const ClipPtr offline = ClipOf(closed, 0);
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    manager.RemoveDocument(closed);
    manager.RemoveDocument(session);
    closed->SetDocumentReadyForClose();
    // With an empty path the record can be found only through the document's identifier, which the
    // third record carries.
    const WavePtr unsaved = NewWave(2, 48000, 4410, u"");
    const ClipPtr byDocument = ClipOf(unsaved, 200);

    // The expected values are positions in this list: Take.wav is at 1 and the unsaved document at
    // 2. Position 0 holds a file that no clip uses, so an answer of 0 given by default would be
    // noticed.
    const Files files{record(u"/sources/other.wav", {}), record(u"/sources/Take.wav", {}),
                      record(u"", unsaved->GetUniqueDocID())};
    // 0xFFFFFFFF is the answer when nothing matches. A null clip and an empty list give it too, so
    // a caller has to test for it before using the result as an index. Paths are compared with
    // regard to letter case.
    struct Row {
        const char* what;
        ClipPtr clip;
        Files files;
        uint32_t expected;
    } rows[] = {
        {"offline clip by its file", offline, files, 1},
        {"document without a file by its identifier", byDocument, files, 2},
        {"letter case differs", offline, {record(u"/sources/take.wav", {})}, 0xFFFFFFFF},
        {"no clip", nullptr, files, 0xFFFFFFFF},
        {"no records", offline, {}, 0xFFFFFFFF},
    };
    for (const Row& row : rows)
        EXPECT_EQ(session->FindFileID(row.clip, row.files), row.expected) << row.what;
}

// The answer depends on the selected clips and on the unselected ones around them on the same
// track. The session therefore grows step by step, and each addition changes the answer.
TEST_F(MultitrackDocumentLinks, WhetherTheSelectedClipsCanBeMerged)
{
    const auto clipAt = [this](const TrackPtr& on, int64_t start, int64_t end) { return AddClip(session, on, start, end); };
    const TrackPtr other = AddTrack(session);
    // a and b touch at 100, and far begins at 500. The gap from 200 to 500 on this track is
    // crossed only by elsewhere, at 250 to 300 on the other track, which does not count as lying
    // between.
    const ClipPtr a = clipAt(track, 0, 100), b = clipAt(track, 100, 200), far = clipAt(track, 500, 600);
    const ClipPtr elsewhere = clipAt(other, 250, 300);
    struct Row {
        const char* what;
        app::MultitrackDocument::ClipList selected;
        Code expected;
    } rows[] = {
        {"one clip", {a}, Code::kMergeClip_TooFewClips},
        {"two tracks", {a, elsewhere}, Code::kMergeClip_NotSameTrack},
        {"touching, nothing between", {a, b}, Code::kMergeClip_Mergeable},
        {"a clip of another track between", {b, far}, Code::kMergeClip_Mergeable},
    };
    for (const Row& row : rows) {
        Select(row.selected);
        EXPECT_EQ(session->CanMergeClips(), row.expected) << row.what;
    }
    // Added after the table, because between b and far it would turn the last row into
    // ClipBetween. For a and far the span now encloses two clips, b at 100 to 200 and this one at
    // 300 to 400.
    const ClipPtr between = clipAt(track, 300, 400);
    Select({a, far});
    EXPECT_EQ(session->CanMergeClips(), Code::kMergeClip_ClipBetween);
    // An overlap on the track wins over the enclosed clips after it.
    clipAt(track, 50, 60);
    // The new clip at 50 to 60 lies within a, at 0 to 100. Enclosed clips are still there as well,
    // so this also fixes which of the two codes is returned when both apply.
    EXPECT_EQ(session->CanMergeClips(), Code::kMergeClip_Overlapping);

    // Video clips do not merge.
    const auto sequence = session->GetMultitrackSequence();
    const auto videoTrack = hbe::VideoClipTrack::Create(hbe::VideoFormat(), 48000, u"Video");
    ASSERT_TRUE(sequence->InsertVideoClipTrack(videoTrack, 0));
    app::MultitrackDocument::ClipList videos;
    // The two video clips lie at 0 to 100 and 100 to 200 on one track. Number, track and spacing
    // would allow a merge, which leaves their kind as the reason for the refusal.
    for (int64_t start : {0, 100}) {
        const auto video = hbe::VideoClip::CreateClip(start, start + 100, 0, hbe::VideoFormat(), 48000, nullptr);
        ASSERT_TRUE(sequence->AddVideoClip(video, videoTrack));
        videos.push_back(video);
    }
    Select(videos);
    EXPECT_EQ(session->CanMergeClips(), Code::kMergeClip_DifferentAudio);
    (void)between;
}

} // namespace
