// Open-append: files read in the background and pasted at the end of the document in one step,
// each with a cue marker naming it.

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeMedia.h"
#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/MediaReader.h"
#include "hbe/PlayList.h"
#include "hbe/PlayListItem.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

using namespace wavedoctest;

// The tests queue readers in order, start the append and wait until it has settled. Files get
// their metadata either from Make, which writes a real file, or from Fake, which wraps a test
// reader.
class WaveDocumentOpenAppend : public WaveDocumentTest {
protected:
    /// A WAV file of `frames` frames of the test signal, read as the document manager reads a file
    /// to append: a reader and the file's metadata made ready at its rate.
    struct File {
        boost::intrusive_ptr<hbe::MediaReader> reader;
        boost::intrusive_ptr<app::Metadata> metadata;
        zvcore::UTF16String name;
    };
    File Make(const std::string& name, int format, int rate, int64_t frames)
    {
        const std::string path = (folder_.Path() / name).string();
        EXPECT_TRUE(mediatest::WriteSoundFile(path, format, 2, rate, frames));
        File file{hbe::MediaReader::OpenAudioFile(path), new app::Metadata, zvcore::UTF8to16(name)};
        EXPECT_TRUE(file.reader);
        EXPECT_TRUE(file.metadata->InitializeXmp(std::string()));
        // The rate given here is the file's own, so that marker positions can later be converted
        // to the document's rate.
        file.metadata->SetReadyForUse(rate);
        return file;
    }
    // The order of the list is the order of the audio in the document. Everything is queued before
    // BeginOpenAppend, which handles the files as one step.
    static void Append(const WaveDocumentPtr& document, const std::vector<File>& files)
    {
        for (const File& f : files)
            document->AddMediaReaderForOpenAppend(f.reader, f.metadata, f.name);
        document->BeginOpenAppend();
        Settle();
    }
    // Waits for the background queues and the main thread's queue together, since work finished on
    // one side may still have a step waiting on the other. A failed assertion here leaves just
    // this helper, not the test that called it.
    static void Settle()
    {
        ASSERT_TRUE(assettest::PumpUntil([] {
            return hbe::AsyncQueueManager::IsIdle() && zvcore::threads::MainThreadQueue::Get().PendingCount() == 0;
        }));
    }
    static WaveDocumentPtr Document16(int64_t frames, int rate = 48000)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, rate);
        // The default format is changed to 16-bit samples, so that appending float or 24-bit audio
        // involves a difference of format.
        format.SetSampleType(pliox::kAudioSampleType_16Bit);
        WaveDocumentPtr document = AsWave(app::WaveDocument::CreateNew(u"Untitled", format, false));
        // Open, so that the fixture closes it (its history holds it until then).
        app::DocumentManager::Get().AddDocuments({document});
        // With 0 frames the document stays empty, as the tests of new documents need it.
        if (frames > 0)
            AppendAudio(*document->GetWaveAsset()->GetAudioSourceSequence(false), frames);
        return document;
    }
    /// A file read by a test reader (float stereo at 8000 Hz, the float variant of Document16's format
    /// at that rate), with empty metadata.
    static File Fake(const boost::intrusive_ptr<fakemedia::FakeReader>& reader, const char16_t* name)
    {
        File file{reader, new app::Metadata, name};
        EXPECT_TRUE(file.metadata->InitializeXmp(std::string()));
        // The rate is fixed, so these files belong with documents made at 8000 Hz, where positions
        // need no conversion.
        file.metadata->SetReadyForUse(8000);
        return file;
    }
    static std::vector<boost::intrusive_ptr<hbe::Marker>> Markers(const WaveDocumentPtr& document)
    {
        // Copied into a vector so that the tests can reach markers by index.
        const hbe::MarkerList all = document->GetWaveAsset()->GetMetadata()->GetMarkerContainer()->GetAllMarkers();
        return {all.begin(), all.end()};
    }

    hvtest::TempDir folder_;
    static constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
};

TEST_F(WaveDocumentOpenAppend, NothingPendingInsertsNothing)
{
    const WaveDocumentPtr document = Document16(1000);
    // The history is compared with this count and not with zero, as the fixture may have left
    // entries before the append.
    const size_t entries = document->GetUndoer()->size();
    Append(document, {});
    EXPECT_EQ(document->GetDuration(), 1000);
    EXPECT_EQ(document->GetUndoer()->size(), entries);
}

// The first file starts at the old end, 1000, and the second at 1000 + 3000 = 4000, which gives
// 6000 in all. Each marker spans the whole of its file.
TEST_F(WaveDocumentOpenAppend, TwoFilesGoAtTheEndOneAfterTheOtherInOneStepWithTheirCueMarkers)
{
    const WaveDocumentPtr document = Document16(1000);
    const size_t entries = document->GetUndoer()->size();
    Append(document, {Make("a.wav", kPcm16, 48000, 3000), Make("b.wav", kPcm16, 48000, 2000)});

    ASSERT_EQ(document->GetDuration(), 6000);
    ASSERT_EQ(document->GetUndoer()->size(), entries + 1);
    EXPECT_EQ(document->GetUndoer()->CouldUndoAction()->GetActionString(), u"Open Append");
    const auto markers = Markers(document);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->GetName(), u"a.wav");
    EXPECT_EQ(markers[0]->GetStart(), 1000);
    EXPECT_EQ(markers[0]->GetLength(), 3000);
    EXPECT_EQ(markers[0]->GetMarkerType(), hbe::kMarkerType_Cue);
    EXPECT_EQ(markers[1]->GetName(), u"b.wav");
    EXPECT_EQ(markers[1]->GetStart(), 4000);
    EXPECT_EQ(markers[1]->GetLength(), 2000);

    // A single undo must remove both files, as they share one history entry.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    Settle();
    EXPECT_EQ(document->GetDuration(), 1000);
}

// The document is at 44100 Hz with 16-bit samples, and each case differs from it in sample type or
// rate. Lengths and markers must both come out at the document's rate.
TEST_F(WaveDocumentOpenAppend, FilesOfOtherFormatsArriveInTheDocumentsFormat)
{
    struct Case {
        const char* what;
        int format, rate;
        int64_t frames, appended;
    };
    // In the last case 4800 frames at 48000 Hz are a tenth of a second, which is 4410 frames at
    // 44100 Hz.
    for (const Case& c : {Case{"float, same rate", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 4410, 4410},
                          Case{"24-bit into 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 4410, 4410},
                          Case{"48000 Hz into 44100 Hz", kPcm16, 48000, 4800, 4410}}) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = Document16(100, 44100);
        // Format and rate are part of the name, so each case writes a file of its own.
        File file = Make(std::string("f") + std::to_string(c.format) + "_" + std::to_string(c.rate) + ".wav", c.format,
                         c.rate, c.frames);
        // A marker a tenth of a second into the file.
        file.metadata->GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"a tenth",
                                                                         c.rate / 10, c.rate / 100)});
        Append(document, {file});
        EXPECT_EQ(document->GetDuration(), 100 + c.appended);
        const auto markers = Markers(document);
        // One marker is the file's own and the other is the cue marker that names the file.
        ASSERT_EQ(markers.size(), 2u);
        // The test does not depend on the order of the two markers, so the file's own one is
        // picked by name.
        const auto& marker = markers[0]->GetName() == u"a tenth" ? markers[0] : markers[1];
        EXPECT_EQ(marker->GetName(), u"a tenth");
        // At 48000 Hz the marker starts at 4800 and is 480 long, which becomes 4410 and 441. It
        // sits at the very end of the appended audio and is kept there.
        EXPECT_EQ(marker->GetStart(), 100 + 4410) << "moved to the document's rate";
        EXPECT_EQ(marker->GetLength(), 441);
    }
}

// An empty file must leave neither a marker nor a gap, so the next file starts at 1000 as if it
// were the first.
TEST_F(WaveDocumentOpenAppend, AnEmptyFileIsSkipped)
{
    const WaveDocumentPtr document = Document16(1000);
    Append(document, {Make("empty.wav", kPcm16, 48000, 0), Make("b.wav", kPcm16, 48000, 500)});
    EXPECT_EQ(document->GetDuration(), 1500);
    const auto markers = Markers(document);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetName(), u"b.wav");
    EXPECT_EQ(markers[0]->GetStart(), 1000);
}

TEST_F(WaveDocumentOpenAppend, OnlyTheFirstPieceOfANewDocumentTakesItsPacket)
{
    const WaveDocumentPtr document = Document16(0);
    // Set before the append begins, since it decides whether the first file's metadata is taken
    // over by the document.
    document->MarkDocumentAsNewForOpenAppend();
    File first = Make("first.wav", kPcm16, 48000, 1000);
    File second = Make("second.wav", kPcm16, 48000, 1000);
    // Both files carry a title, so the check can tell taking the first from letting the last one
    // win.
    first.metadata->GetXmpMetadata()->SetAudioTitle(u"First");
    second.metadata->GetXmpMetadata()->SetAudioTitle(u"Second");
    Append(document, {first, second});
    zvcore::UTF16String title;
    ASSERT_TRUE(document->GetWaveAsset()->GetMetadata()->GetXmpMetadata()->GetAudioTitle(title));
    EXPECT_EQ(title, u"First");
    // The second file loses its title, not its audio: 1000 + 1000 frames.
    EXPECT_EQ(document->GetDuration(), 2000);
}

// The document is closed between the start of the append and its end. The test still holds a
// pointer to it, so it can check that nothing was inserted after the close.
TEST_F(WaveDocumentOpenAppend, ADocumentClosedDuringTheAppendIsNotReached)
{
    const WaveDocumentPtr document = Document16(1000);
    // Metadata may be null; the audio is then appended without any markers of its own.
    document->AddMediaReaderForOpenAppend(Make("a.wav", kPcm16, 48000, 3000).reader, nullptr, u"a.wav");
    document->BeginOpenAppend();
    document->SetDocumentReadyForClose();
    Settle();
    EXPECT_EQ(document->GetDuration(), 1000);
}

// Cancelling stops the reading but does not throw away what has been read. The complete file keeps
// its plain name, and the unfinished one is marked as partial.
TEST_F(WaveDocumentOpenAppend, ACancelledReadingKeepsWhatWasReadUnderAPartialMarker)
{
    const WaveDocumentPtr document = Document16(1000, 8000);
    // The second file's reader stops before its third packet until the test has cancelled the job.
    const boost::intrusive_ptr<fakemedia::FakeReader> slow(new fakemedia::FakeReader(2, 10000));
    zvcore::threads::Gate gate;
    // Atomic because it is set from the reader's callback and polled by the test while the reading
    // runs in the background.
    std::atomic<bool> waiting{false};
    slow->beforePacket = [&](int64_t decoded) {
        // Packets hold 1000 frames, so a count of 2000 means that two are done and the third is
        // about to be read.
        if (decoded == 2000) {
            waiting = true;
            gate.PassThrough();
        }
    };
    document->AddMediaReaderForOpenAppend(new fakemedia::FakeReader(2, 1500), nullptr, u"whole.wav");
    document->AddMediaReaderForOpenAppend(slow, nullptr, u"slow.wav");
    document->BeginOpenAppend();
    // Fetched while the append is running, since the cancel has to go to that job.
    const auto job = document->GetWaveAsset()->GetCurrentProcessingJob(false);
    ASSERT_TRUE(job);
    // Waiting until the reader stands at the gate makes the point of the cancel the same in every
    // run.
    ASSERT_TRUE(assettest::PumpUntil([&] { return waiting.load(); }));
    // The cancel has to come before the gate opens. In the other order the reader could go on
    // through further packets and the length would vary.
    job->Cancel();
    gate.Open();
    Settle();

    // The packet under way when the cancel came still arrives: three packets of the slow file.
    ASSERT_EQ(document->GetDuration(), 1000 + 1500 + 3000);
    const auto markers = Markers(document);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->GetName(), u"whole.wav");
    EXPECT_EQ(markers[1]->GetName(), u"slow.wav (Partial)");
    // The old 1000 frames and the 1500 of the whole file come first.
    EXPECT_EQ(markers[1]->GetStart(), 2500);
    EXPECT_EQ(markers[1]->GetLength(), 3000);
    // The audio kept is the file's own, up to the last frame read.
    const std::vector<float> left = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0);
    // The positions lie in the first packet, on both sides of the border at 2000 and inside the
    // last packet, so a lost or repeated packet would show. The tolerance is one 16-bit step.
    for (int64_t i : {0, 1234, 1999, 2000, 2900})
        EXPECT_NEAR(left[size_t(2500 + i)], fakemedia::Value(0, i), 1.0 / 32768) << i;
}

// A file that fails is dropped as a whole, even the 2000 frames already read, in contrast to a
// cancelled one. Its neighbours join without a gap and still form one history entry.
TEST_F(WaveDocumentOpenAppend, AFileThatCannotBeReadIsLeftOutAndTheOthersAreAppended)
{
    struct Case {
        const char* what;
        boost::intrusive_ptr<hbe::MediaReader> reader;
    };
    const boost::intrusive_ptr<fakemedia::FakeReader> broken(new fakemedia::FakeReader(2, 5000));
    // The reader announces 5000 frames but breaks after 2000, so the failure comes in the middle
    // of the reading.
    broken->failAfter = 2000;
    for (const Case& c : {Case{"its stream breaks after two packets", broken}, Case{"no reader", nullptr}}) {
        SCOPED_TRACE(c.what);
        const WaveDocumentPtr document = Document16(1000, 8000);
        const size_t entries = document->GetUndoer()->size();
        document->AddMediaReaderForOpenAppend(new fakemedia::FakeReader(2, 1500), nullptr, u"before.wav");
        document->AddMediaReaderForOpenAppend(c.reader, nullptr, u"damaged.wav");
        document->AddMediaReaderForOpenAppend(new fakemedia::FakeReader(2, 2500), nullptr, u"after.wav");
        document->BeginOpenAppend();
        Settle();

        // 1000 + 1500 + 2500 = 5000; keeping the broken part would give 7000.
        ASSERT_EQ(document->GetDuration(), 1000 + 1500 + 2500);
        EXPECT_EQ(document->GetUndoer()->size(), entries + 1);
        const auto markers = Markers(document);
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_EQ(markers[0]->GetName(), u"before.wav");
        EXPECT_EQ(markers[1]->GetName(), u"after.wav");
        // Directly behind before.wav, at 1000 + 1500.
        EXPECT_EQ(markers[1]->GetStart(), 2500);
        EXPECT_EQ(markers[1]->GetLength(), 2500);
    }
}

// A new document takes over the playlist of its first file alone, while markers are taken from
// every file and moved to where the file's audio begins.
TEST_F(WaveDocumentOpenAppend, ANewDocumentTakesTheFirstFilesPlaylist)
{
    const WaveDocumentPtr document = Document16(0, 8000);
    document->MarkDocumentAsNewForOpenAppend();
    File first = Fake(new fakemedia::FakeReader(2, 4000), u"first.wav");
    File second = Fake(new fakemedia::FakeReader(2, 4000), u"second.wav");
    // Each file plays a region of its own twice.
    for (const File* f : {&first, &second}) {
        // Both regions have the same start and length and differ in name, so the name shows whose
        // region the playlist refers to.
        const boost::intrusive_ptr<hbe::Marker> region(
            new hbe::Marker(hbe::kMarkerType_Cue, f == &first ? u"verse" : u"chorus", 1000, 2000, u""));
        // The region is added to the file's markers before the playlist item that refers to it.
        f->metadata->GetMarkerContainer()->AddMarkers({region});
        f->metadata->GetPlayList().AddPlayListItems({new hbe::PlayListItem(region, 2)}, -1);
    }
    Append(document, {first, second});

    ASSERT_EQ(document->GetDuration(), 8000);
    const hbe::PlayList& playList = document->GetWaveAsset()->GetMetadata()->GetPlayList();
    const hbe::PlayListItemList items(playList.GetItemsBegin(), playList.GetItemsEnd());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->GetNumLoops(), 2u);
    ASSERT_TRUE(items[0]->GetMarker());
    EXPECT_EQ(items[0]->GetMarker()->GetName(), u"verse");
    // The document was empty, so the first file begins at 0 and its region keeps its start.
    EXPECT_EQ(items[0]->GetMarker()->GetStart(), 1000);
    // The second file's markers still come along.
    bool chorus = false;
    // The second file begins at 4000, which moves its region from 1000 to 5000.
    for (const auto& marker : Markers(document))
        chorus = chorus || (marker->GetName() == u"chorus" && marker->GetStart() == 4000 + 1000);
    EXPECT_TRUE(chorus);
}

TEST_F(WaveDocumentOpenAppend, TwentyFourBitSamplesArriveWithTheirValues)
{
    // The reading is converted to the float variant of the 16-bit document, so the values come
    // as the file holds them, finer than 16 bits.
    const WaveDocumentPtr document = Document16(100, 44100);
    // The file has the document's rate, so nothing is resampled and the samples can be compared
    // one by one.
    const File file = Make("deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 4410);
    Append(document, {file});
    ASSERT_EQ(document->GetDuration(), 100 + 4410);

    const std::vector<float> source = wavetest::FileSamples((folder_.Path() / "deep.wav").string(), 1);
    const std::vector<float> arrived = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 1);
    ASSERT_EQ(source.size(), 4410u);
    int finer = 0;
    for (size_t i = 0; i < 4410; ++i) {
        // The tolerance is 2^-23, one step of a 24-bit sample. Rounding to 16 bits could be off by
        // up to 2^-16, which is 128 times as much.
        ASSERT_NEAR(arrived[100 + i], source[i], 1.0 / 8388608) << i;
        // The sample counted in 16-bit steps. It is a whole number for a value that 16 bits can
        // hold; a result such as 100.25 needs a finer format.
        const double steps = double(source[i]) * 32768.0;
        finer += std::abs(steps - std::round(steps)) > 1e-3;
    }
    // Guards the comparison above: if the file held nothing but 16-bit values, the test would pass
    // even with rounding.
    EXPECT_GT(finer, 1000) << "the file's samples are finer than 16 bits";
}

// Checks both sides of the seam at frame 1000, where a fade or crossfade would alter the samples
// on one side or the other.
TEST_F(WaveDocumentOpenAppend, TheAppendedAudioEndsAsTheFileDoesAndTheDocumentBeforeItIsKept)
{
    // A document of constant level, then a file at its rate: nothing follows the appended audio, so
    // its last frames are not faded into anything, and the document's own audio stays as it was.
    const int rate = 8000;
    const WaveDocumentPtr document = Document16(0, rate);
    hbe::AudioSourceSequence& sequence = *document->GetWaveAsset()->GetAudioSourceSequence(false);
    const std::vector<float> level(1000, 0.5f);
    // Both channels read from the same buffer of constant level.
    const float* planes[] = {level.data(), level.data()};
    ASSERT_TRUE(sequence.AddAudio(hbe::CreateAudioSelectionFromBuffers(0, 1000, 2, planes, rate), false));
    Append(document, {Make("tail.wav", kPcm16, rate, 4000)});
    ASSERT_EQ(document->GetDuration(), 1000 + 4000);

    const std::vector<float> source = wavetest::FileSamples((folder_.Path() / "tail.wav").string(), 0);
    const std::vector<float> arrived = wavetest::Samples(sequence, 0);
    ASSERT_EQ(source.size(), 4000u);
    for (size_t i = 0; i < 1000; ++i) {
        // Compared exactly: 0.5 has an exact float value, so the slightest change to the
        // document's own audio is found.
        ASSERT_EQ(arrived[i], 0.5f) << i;
    }
    // Runs through to the last frame, as a fade-out would show in the final samples first.
    for (size_t i = 0; i < 4000; ++i) {
        ASSERT_NEAR(arrived[1000 + i], source[i], 1.0 / 8388608) << i;
    }
}

} // namespace
