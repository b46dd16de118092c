// The waveform document's crash-recovery record, as it lies on disk, and the document rebuilt from
// it: identity, selection, dirty state, the file a conform was reading, and the audio a recording
// had written.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Constants/PropertyListKeys.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "WaveDocumentTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/RecoveryFileReader.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/utility/Guid.h"

namespace {

using namespace wavedoctest;
using app::Document;
using app::WaveDocument;
using zvcore::proplist::PropList;
using FilePtr = boost::intrusive_ptr<hbe::afs::VirtualAudioFile>;

// The back-end files and the frame arithmetic below use this rate, so 9600 frames are 0.2 s and
// 4800 are 0.1 s.
constexpr int kRate = 48000;

// Both channel pointers refer to the same plane, so one buffer fills a stereo file; a file with
// more than two channels would make the write read past the array. A second call on the same file
// continues after the frames already there, which the last test of this fixture relies on.
void WriteConstant(hbe::afs::VirtualAudioFile& file, int64_t frames, float value)
{
    const std::vector<float> plane(size_t(frames), value);
    const float* channels[] = {plane.data(), plane.data()};
    EXPECT_TRUE(file.WriteChannels(channels, frames));
}

/// A temporary file of the back end holding `frames` frames of `value` on both channels.
FilePtr RecordedFile(int64_t frames, float value)
{
    // A failed creation is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value. The test therefore runs on, and the check below keeps the null pointer from
    // being dereferenced. Callers hold the returned pointer for as long as a record may refer to
    // the file.
    FilePtr file = hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, Stereo48k().GetChannelLayout());
    EXPECT_TRUE(file);
    if (file)
        WriteConstant(*file, frames, value);
    return file;
}

// Points the process-wide crash recovery manager at a temporary folder for the length of one test,
// so that the records of the documents made in the test body can be found and read back with
// RecordOf.
class WaveDocumentRecovery : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        app::CrashRecoveryManager::GetInstance().Initialize(
            zvcore::filesupport::Dir(zvcore::UTF8to16(recovery_.Path().string())));
    }
    void TearDown() override
    {
        // The base class is torn down while the manager still has its folder. Only then is the
        // manager given an empty Dir, because it outlives the fixture and would otherwise keep the
        // path of a folder that belongs to this test alone.
        WaveDocumentTest::TearDown();
        app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    }

    /// The record of the document as the reader finds it in the recovery folder now.
    PropList RecordOf(const WaveDocumentPtr& document) const
    {
        // The folder is searched by content, not by file name: a record counts when it can be
        // read, has the document's type and carries the document's identifier. Subfolders are
        // searched too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(recovery_.Path())) {
            if (!entry.is_regular_file())
                continue;
            const hbe::afs::RecoveryFileReader reader(zvcore::filesupport::File(zvcore::UTF8to16(entry.path().string())));
            const PropList* list = reader.GetRecoveryPropList();
            zvcore::UTF16String id;
            // The order matters: the list is null when the file could not be read, so it is tested
            // before it is used, and the identifier is compared only after GetValue has filled it.
            if (list && reader.GetTypeIdentifier() == u"WaveDocument" &&
                list->GetValue(app::kRecoveryKey_UniqueID, id) && id == document->GetUniqueDocID().AsString())
                return *list;
        }
        // Marks the test as failed without ending it; the caller goes on with an empty list.
        ADD_FAILURE() << "no record of the document";
        return PropList();
    }

    // As a member it exists before SetUp hands its path to the manager and until after TearDown
    // has taken the path away again.
    hvtest::TempDir recovery_;
};

bool IsRecording(const PropList& list)
{
    // A missing flag is a failure here, not the same as false: a record has to say that it is not
    // recording.
    bool recording = false;
    EXPECT_TRUE(list.GetValue(app::kRecoveryKey_IsRecording, recording));
    return recording;
}

TEST_F(WaveDocumentRecovery, ADocumentComesBackWithItsIdentifierSelectionAudioAndDirtyState)
{
    // The clean round is needed as well as the dirty one: a rebuild that marked each document
    // dirty, or none, would pass one of them and fail the other.
    for (bool dirty : {false, true}) {
        WaveDocumentPtr document = NewDocument(9600);
        // The arguments are a start and a length, not two ends: the selection covers frames 1000
        // to 2999, and the record gives back 1000 and 2000.
        document->SetTimeSelection(1000, 2000, app::kCTISync_None, true);
        if (dirty)
            document->SetDocumentExplicitlyDirty();
        // Brings the record up to date with the selection and dirty mark just set; RecordOf reads
        // only what is on disk.
        document->FlushForCrashRecovery();

        WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(RecordOf(document)));
        ASSERT_TRUE(back) << "dirty " << dirty;
        EXPECT_EQ(back->GetUniqueDocID(), document->GetUniqueDocID());
        EXPECT_EQ(back->GetSelectionLeft(), 1000);
        EXPECT_EQ(back->GetSelectionLength(), 2000);
        EXPECT_EQ(back->IsDirty(Document::kDirtyState_Any), dirty);
        EXPECT_EQ(wavetest::Samples(*back->GetWaveAsset()->GetAudioSourceSequence(false), 1),
                  wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 1));
        // It keeps a record of its own from the start.
        EXPECT_EQ(RecordOf(back).GetSubList(app::kRecoveryKey_WaveAsset) != nullptr, true);
        back->SetDocumentReadyForClose();
        document->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentRecovery, AReversedDocumentComesBackWithItsAudioBitForBit)
{
    // The reverse is recorded as its source's frames read back to front, not as samples.
    WaveDocumentPtr document = NewDocument(96000);
    // The expectation is taken from the audio before the edit and turned around here, so it does
    // not depend on the document's own reverse.
    const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    std::vector<float> expected[2] = {wavetest::Samples(*sequence, 0), wavetest::Samples(*sequence, 1)};
    for (auto& channel : expected)
        std::reverse(channel.begin(), channel.end());
    document->Reverse();
    // Reverse only starts a job. Reading the audio or flushing before the queue is idle and the
    // asset has no current job could still meet the audio as it was.
    ASSERT_TRUE(assettest::PumpUntil([&] {
        return hbe::AsyncQueueManager::IsIdle() && !document->GetWaveAsset()->GetCurrentProcessingJob(true);
    }));
    const auto reversed = document->GetWaveAsset()->GetAudioSourceSequence(false);
    // The live document is checked first, so that a mismatch further down can only come from the
    // record or the rebuild.
    for (int c = 0; c < 2; ++c)
        ASSERT_EQ(wavetest::Samples(*reversed, c), expected[c]) << c;
    document->FlushForCrashRecovery();

    WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(RecordOf(document)));
    ASSERT_TRUE(back);
    const auto recovered = back->GetWaveAsset()->GetAudioSourceSequence(false);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = wavetest::Samples(*recovered, c);
        ASSERT_EQ(samples.size(), expected[c].size());
        // Bytes are compared because float equality would let 0.0 pass for -0.0. The size check
        // before it keeps memcmp within both buffers.
        EXPECT_EQ(std::memcmp(samples.data(), expected[c].data(), samples.size() * sizeof(float)), 0) << c;
    }
    back->SetDocumentReadyForClose();
    document->SetDocumentReadyForClose();
}

TEST_F(WaveDocumentRecovery, AFolderThatTakesNoCopyIsToldOnceAndTheDocumentGoesOn)
{
    // A folder that is not there: no recovery copy can be written into it.
    app::CrashRecoveryManager::GetInstance().Initialize(
        zvcore::filesupport::Dir(zvcore::UTF8to16((recovery_.Path() / "gone" / "away").string())));
    const WaveDocumentPtr document = NewDocument(1000);
    // Declared before the connection, so it is destroyed after it: the slot writes into this
    // vector by reference and must be disconnected first.
    std::vector<zvcore::UTF16String> told;
    const boost::signals2::scoped_connection listening = document->GetStatusUpdatedSignal().connect(
        [&](boost::intrusive_ptr<Document> which) { told.push_back(which->GetStatusMessage().first); });
    // Creating the document is enough to meet the problem; no edit or explicit flush has happened
    // yet.
    EXPECT_FALSE(document->GetCrashRecoveryProblem().empty());

    // A selection change, an edit, an undo and a redo follow one another, each of them a change
    // that an up-to-date copy would have to take in. Together they give the message several
    // chances to be repeated.
    document->SetTimeSelection(100, 200, app::kCTISync_Always, true);
    document->Invert();
    ASSERT_TRUE(assettest::PumpUntil([&] { return !document->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
    ASSERT_TRUE(document->GetUndoer()->Undo());
    ASSERT_TRUE(document->GetUndoer()->Redo());
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    EXPECT_FALSE(document->WasLastFlushAtCurrentUndoStack()) << "no copy is up to date";
    // The signal also carries other status texts, so only the messages with this wording are
    // counted.
    const auto recoveryMessages = std::count_if(told.begin(), told.end(), [](const zvcore::UTF16String& text) {
        return text.find(u"Crash recovery copies cannot be written") != zvcore::UTF16String::npos;
    });
    EXPECT_EQ(recoveryMessages, 1) << "told once, not at every edit";

    // The next flush tries again: once the folder is there, the copy is written.
    std::filesystem::create_directories(recovery_.Path() / "gone" / "away");
    document->FlushForCrashRecovery();
    EXPECT_TRUE(document->GetCrashRecoveryProblem().empty());
    EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
    document->SetDocumentReadyForClose();
}

TEST_F(WaveDocumentRecovery, ARecordLackingARequiredEntryGivesNoDocument)
{
    WaveDocumentPtr document = NewDocument(4800);
    document->FlushForCrashRecovery();
    const PropList whole = RecordOf(document);
    // The complete record has to rebuild first; without this, the refusals below could have some
    // other cause than the missing entry.
    ASSERT_TRUE(WaveDocument::CreateFromSerialized(whole));
    for (const std::string& key : {app::kRecoveryKey_SelectionLeft, app::kRecoveryKey_SelectionLength,
                                   app::kRecoveryKey_DirtyState, app::kRecoveryKey_UniqueID,
                                   app::kRecoveryKey_WaveAsset}) {
        // Each round starts from a fresh copy, so exactly one entry is missing at a time.
        PropList lacking = whole;
        lacking.RemoveValue(key);
        EXPECT_FALSE(WaveDocument::CreateFromSerialized(lacking)) << key;
    }
}

TEST_F(WaveDocumentRecovery, ADocumentWithoutAssetWritesAnEmptyAssetRecordThatCannotBeRebuilt)
{
    WaveDocumentPtr document = AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>()));
    ASSERT_TRUE(document);
    // No flush comes before this: creating a document already writes its record.
    const PropList record = RecordOf(document);
    const PropList* asset = record.GetSubList(app::kRecoveryKey_WaveAsset);
    // The asset entry is present but empty, which is a different case from the missing entry
    // tested above. Both end without a document.
    ASSERT_TRUE(asset);
    EXPECT_TRUE(asset->IsEmpty());
    EXPECT_FALSE(IsRecording(record));
    EXPECT_FALSE(WaveDocument::CreateFromSerialized(record));
}

TEST_F(WaveDocumentRecovery, AnUnreadableIdentifierLeavesTheRebuiltDocumentANewOne)
{
    WaveDocumentPtr document = NewDocument(4800);
    document->FlushForCrashRecovery();
    PropList record = RecordOf(document);
    // The entry is still there and still a string, only not one that can be parsed. That is enough
    // for a rebuild, whereas a record without the entry gives no document at all.
    record.SetValue(app::kRecoveryKey_UniqueID, zvcore::UTF16String(u"not an identifier"));
    WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(record));
    ASSERT_TRUE(back);
    // Both checks are needed: a nil identifier would also differ from the old one.
    EXPECT_FALSE(back->GetUniqueDocID().IsNil());
    EXPECT_NE(back->GetUniqueDocID(), document->GetUniqueDocID());
}

TEST_F(WaveDocumentRecovery, TheConformMarkHandsOutTheFileBeingConformed)
{
    const std::string path = Write("conformed.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, 4800);
    WaveDocumentPtr document = AsWave(WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
    ASSERT_TRUE(document);
    PropList record = RecordOf(document);
    // Receives the file to conform; it is checked only after a call that returned true.
    boost::intrusive_ptr<app::AssetSpecifier> specifier;
    EXPECT_FALSE(WaveDocument::CheckSerializedDataForConformFlag(record, specifier)) << "a file read in place";

    // GetSubList gives access to the list inside the record, so setting the flag there changes the
    // record itself. The flag belongs to the asset's entry, not to the document's top level.
    record.GetSubList(app::kRecoveryKey_WaveAsset)->SetValue(app::kAssetKey_IsConforming, true);
    ASSERT_TRUE(WaveDocument::CheckSerializedDataForConformFlag(record, specifier));
    ASSERT_TRUE(specifier);
    EXPECT_EQ(zvcore::UTF16to8(specifier->GetPath()), path);

    // Without an asset entry there is nowhere to look for the flag, and the answer is false rather
    // than a failure.
    record.RemoveValue(app::kRecoveryKey_WaveAsset);
    EXPECT_FALSE(WaveDocument::CheckSerializedDataForConformFlag(record, specifier));
}

TEST_F(WaveDocumentRecovery, AFlushWithRecordingDataRecordsItFromTheStartOnce)
{
    WaveDocumentPtr document = NewDocument(4800);
    const FilePtr recorded = RecordedFile(1000, 0.5f);
    document->FlushForCrashRecoveryWithRecordingData(recorded);
    const PropList withRecording = RecordOf(document);
    EXPECT_TRUE(IsRecording(withRecording));
    // Starts at -1 so that the 0 expected below must have come from the record.
    int64_t start = -1;
    EXPECT_TRUE(withRecording.GetValue(app::kRecoveryKey_RecordingStartTime, start));
    EXPECT_EQ(start, 0);
    EXPECT_TRUE(withRecording.GetSubList(app::kRecoveryKey_RecordingData));
    EXPECT_FALSE(withRecording.HasProperty(app::kRecoveryKey_RecordingChannels)) << "it goes to every channel";

    // A plain flush writes the record anew without the recording: the flag stays but turns false,
    // while the data and the start time disappear.
    document->FlushForCrashRecovery();
    const PropList after = RecordOf(document);
    EXPECT_FALSE(IsRecording(after));
    EXPECT_FALSE(after.GetSubList(app::kRecoveryKey_RecordingData));
    EXPECT_FALSE(after.HasProperty(app::kRecoveryKey_RecordingStartTime));

    // Rebuilt, the recorded audio lies over the document's from its start.
    WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(withRecording));
    ASSERT_TRUE(back);
    // The document itself never took in the recording, so its audio is still the original. Of the
    // 4800 frames, the first 1000 are expected at 0.5 and the other 3800 unchanged.
    std::vector<float> expected = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0);
    std::fill(expected.begin(), expected.begin() + 1000, 0.5f);
    EXPECT_EQ(wavetest::Samples(*back->GetWaveAsset()->GetAudioSourceSequence(false), 0), expected);
}

// A session's take is written to its file only as its recording ends: a take a crash left empty
// gets the audio that came back; a file that holds audio is left alone.
TEST_F(WaveDocumentRecovery, ARecoveredTakeIsWrittenToItsEmptyFile)
{
    // Kept apart from the recovery folder, so RecordOf does not come across the takes' files.
    hvtest::TempDir folder;
    for (const bool empty : {true, false}) {
        const std::filesystem::path path = folder / (empty ? "empty.wav" : "full.wav");
        const std::string kept = "not to be touched";
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before a document refers to it. In the empty round it exists with zero bytes.
        std::ofstream(path) << (empty ? std::string() : kept);
        const zvcore::UTF16String name = zvcore::UTF8to16(path.string());
        WaveDocumentPtr take = AsWave(WaveDocument::CreateNew(name, Stereo48k(), false));
        ASSERT_TRUE(take);
        // Ties the take to the file made above; its path then travels in the record, which is all
        // the rebuild has to find it by.
        take->GetWaveAsset()->SetFullPath(name);
        // The file stays, as a recording's does until its document closes.
        const FilePtr recorded = RecordedFile(1000, 0.5f);
        take->FlushForCrashRecoveryWithRecordingData(recorded);
        // The record is read while the take is still open. Then the take is closed and released,
        // so the rebuilt document is the only one left that refers to the file.
        const PropList record = RecordOf(take);
        take->SetDocumentReadyForClose();
        take.reset();

        WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(record));
        ASSERT_TRUE(back);
        back->SetDocumentReadyForClose();
        // The kept text is no valid audio file, so this round compares it as plain text and skips
        // the reading below.
        if (!empty) {
            std::ostringstream text;
            text << std::ifstream(path).rdbuf();
            EXPECT_EQ(text.str(), kept);
            continue;
        }
        // libsndfile wants the format field to be zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(file) << "the take's file holds the recovered audio";
        // The buffer is interleaved and counted in samples, 1000 frames * 2 channels = 2000, while
        // sf_readf_float takes and returns frames.
        std::vector<float> samples(size_t(info.frames * info.channels));
        EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), 1000);
        sf_close(file);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(samples, std::vector<float>(2000, 0.5f));
    }
}

TEST_F(WaveDocumentRecovery, ARecordingThatCannotBeUsedIsLeftOutAndTheDocumentStillComesBack)
{
    WaveDocumentPtr document = NewDocument(4800);
    // The file stays, as a recording's does until its document closes.
    const FilePtr recorded = RecordedFile(1000, 0.5f);
    document->FlushForCrashRecoveryWithRecordingData(recorded);
    const PropList withRecording = RecordOf(document);
    const std::vector<float> original = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0);
    {
        // Proves that the unedited record does change the audio. Otherwise the rows below, which
        // expect the original audio, would pass even if recordings were never brought back.
        WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(withRecording));
        ASSERT_TRUE(back);
        EXPECT_NE(wavetest::Samples(*back->GetWaveAsset()->GetAudioSourceSequence(false), 0), original)
            << "the record as written brings the recording back";
        back->SetDocumentReadyForClose();
    }
    // Each row damages one thing about the recording. The lambdas capture nothing, so they convert
    // to the plain function pointer.
    struct Row {
        const char* what;
        void (*edit)(PropList&);
    } rows[] = {
        {"no recording flag", [](PropList& l) { l.RemoveValue(app::kRecoveryKey_IsRecording); }},
        {"not recording", [](PropList& l) { l.SetValue(app::kRecoveryKey_IsRecording, false); }},
        {"no recording data", [](PropList& l) { l.RemoveValue(app::kRecoveryKey_RecordingData); }},
        {"no start", [](PropList& l) { l.RemoveValue(app::kRecoveryKey_RecordingStartTime); }},
        {"damaged recording data", [](PropList& l) { l.GetSubList(app::kRecoveryKey_RecordingData)->Clear(); }},
        {"a start before the audio", [](PropList& l) { l.SetValue(app::kRecoveryKey_RecordingStartTime, int64_t(-1)); }},
        {"a start past its end", [](PropList& l) { l.SetValue(app::kRecoveryKey_RecordingStartTime, int64_t(4801)); }},
        {"unreadable channels", [](PropList& l) { l.SetValue(app::kRecoveryKey_RecordingChannels, std::string("1")); }},
        {"channels the file or the audio lacks",
         [](PropList& l) { l.SetValue(app::kRecoveryKey_RecordingChannels, std::vector<int32_t>{-1, 2, 7}); }},
    };
    // The outcome is the same for every row: the document is rebuilt with its original audio. With
    // 4800 frames, starts of -1 and 4801 both lie outside, and a stereo document has only channels
    // 0 and 1, so none of -1, 2 and 7 can be used.
    for (const Row& row : rows) {
        PropList record = withRecording;
        row.edit(record);
        WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(record));
        ASSERT_TRUE(back) << row.what;
        EXPECT_EQ(wavetest::Samples(*back->GetWaveAsset()->GetAudioSourceSequence(false), 0), original) << row.what;
        back->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentRecovery, AudioRecordedAfterTheLastFlushComesBackAtTheRecordingsStart)
{
    // A 10 s document with 3 s recorded from 2 s on, flushed; then 1 s more reaches the file only,
    // and the program stops.
    constexpr int64_t kStart = 2 * kRate;
    WaveDocumentPtr document = NewDocument(10 * kRate);
    const std::vector<float> original = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 1);
    const FilePtr recorded = RecordedFile(3 * kRate, 0.25f);
    document->FlushForCrashRecoveryWithRecordingData(recorded);
    PropList flushed = RecordOf(document);
    // The flush records a start of 0, so the later start is put into the copied list by hand.
    flushed.SetValue(app::kRecoveryKey_RecordingStartTime, kStart);
    const std::filesystem::path crashed = recovery_ / "crashed";
    std::filesystem::create_directory(crashed);
    // The changed list goes to disk through the real writer, into a folder of its own, and leaves
    // the document's own record alone. That folder lies inside the recovery folder and the copy
    // has the same identifier, so a RecordOf after this point could find either.
    hbe::afs::RecoveryFileWriter writer(zvcore::filesupport::Dir(zvcore::UTF8to16(crashed.string())), u"WaveDocument");
    *writer.GetRecoveryPropList(true) = flushed;
    writer.WriteRecoveryDataToFile();
    // These 48000 frames are appended after the record was written, so nothing in the record tells
    // of them. They can come back only if the rebuild reads the file as it now stands.
    WriteConstant(*recorded, kRate, 0.75f);

    const hbe::afs::RecoveryFileReader reader(writer.GetFile());
    ASSERT_TRUE(reader.GetRecoveryPropList()) << zvcore::UTF16to8(reader.GetErrorText());
    WaveDocumentPtr back = AsWave(WaveDocument::CreateFromSerialized(*reader.GetRecoveryPropList()));
    ASSERT_TRUE(back);

    std::vector<float> expected = original;
    // In frames, 0.25 fills 96000 to 239999 and 0.75 fills 240000 to 287999. The rest of the
    // 480000 frames is the document's own audio.
    std::fill(expected.begin() + kStart, expected.begin() + kStart + 3 * kRate, 0.25f);
    std::fill(expected.begin() + kStart + 3 * kRate, expected.begin() + kStart + 4 * kRate, 0.75f);
    const std::vector<float> samples = wavetest::Samples(*back->GetWaveAsset()->GetAudioSourceSequence(false), 1);
    ASSERT_EQ(samples.size(), expected.size());
    EXPECT_TRUE(samples == expected) << "the rebuilt audio differs from the recording laid over the document";
}

} // namespace
