// The export operation writing through a handler's writer: the file, the range, the packet, the
// name beside the target, failures and cancels that leave the target as it was, and a save over
// the file a sequence reads in place.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sndfile.h>

#include "AsyncTestOperations.h"
#include "AudioTestSignals.h"
#include "TempFolders.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/CopyFileOnDiskOperation.h"
#include "hbe/ExportAudioOperation.h"
#include "hbe/MediaChunks.h"
#include "hbe/MediaReader.h"
#include "hbe/MetadataResource.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/PlioxAudioFileSettings.h"
#include "hbe/PlioxAudioWriter.h"
#include "hbe/PlioxFileWrapper.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodsp/DepthReducer.h"
#include "zvcore/filesupport/File.h"

using namespace hbe;
using zvcore::filesupport::File;

namespace {

using namespace asynctest;

// The type tells apart the formats of one handler, such as FLAC or M4A. It stays empty where the
// tests name a handler by its number alone.
PlioxHandlerID Handler(int native, const char16_t* type = u"") { return {PlioxHost::GetNativeHandlerID(native), type}; }

// Gives each test a running plug-in host and a folder of its own. Tests count the files in that
// folder at the end to show that a write left nothing extra behind.
class ExportWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        // Make asks the host for a new file, so the host has to be up first. A fatal failure here
        // makes the test framework skip the test body, yet TearDown still runs.
        ASSERT_TRUE(PlioxHost::Instance().Initialize(nullptr, {}, {}));
    }
    void TearDown() override { PlioxHost::Instance().Terminate(); }

    // Only builds the path; no file is created by it.
    File In(const std::string& name) const { return File(zvcore::UTF8to16((dir_ / name).string())); }

    // The operation as an export controller makes it: the writer of a new file of the handler,
    // settings of the sequence's format with the sample type asked for.
    boost::intrusive_ptr<ExportAudioOperation> Make(const boost::intrusive_ptr<AudioSourceSequence>& seq,
                                                    const PlioxHandlerID& handler, pliox::AudioSampleType type,
                                                    const File& target, const File& toWrite,
                                                    const boost::intrusive_ptr<XmpMetadata>& xmp = nullptr,
                                                    bool passRange = false, int64_t start = 0, int64_t length = 0)
    {
        // The checks in this helper are EXPECTs because an ASSERT returns without a value and
        // cannot be used in a function that returns one.
        PlioxFileWrapper file;
        EXPECT_TRUE(PlioxHost::Instance().NewFile(handler, file));
        // A copy of the sequence's format, so changing the sample type here leaves the sequence as
        // it is.
        AudioFormat format = seq->GetAudioFormat();
        format.SetSampleType(type);
        // The sample count has to match what will be written: the range's length if a range is
        // passed, otherwise the whole duration. With 30000 frames and a range of 1000, the
        // settings say 1000.
        boost::intrusive_ptr<PlioxAudioFileSettings> settings(
            new PlioxAudioFileSettings(format, passRange ? length : seq->GetDuration(), handler));
        // The writer works out its flags for these very settings, and they go to the operation
        // unchanged.
        PlioxPlugin::ExtendedExportSettingsInfo info;
        EXPECT_TRUE(file.GetAudioWriter()->GetExtendedExportSettingsInfo(*settings, info));
        // The empty source path and the empty file mean that the audio comes from the sequence
        // alone. Tests that need a source file build the operation themselves. The new object goes
        // straight into the returned pointer, which owns it.
        return new ExportAudioOperation(u"Saving...", u"Save", seq, u"", File(), target, toWrite, file.GetAudioWriter(),
                                        settings, xmp, info.flags1, info.flags2, false,
                                        ExportConstants::kExportType_SaveAs, passRange, start, length, passRange);
    }

    // Counts the entries of the folder itself, without going into subfolders. The empty braces
    // become the end iterator.
    size_t FilesIn() const { return size_t(std::distance(std::filesystem::directory_iterator(dir_.Path()), {})); }

    // The framework builds a new fixture for each test, so files of one test do not show up in
    // another's count.
    hvtest::TempDir dir_;
};

} // namespace

TEST_F(ExportWrite, WritesTheFileBesideTheTargetThenInItsPlace)
{
    // One export to try. Where exact is false the codec is lossy, so only the length is compared,
    // and that loosely.
    struct Row {
        const char* name;
        PlioxHandlerID handler;
        pliox::AudioSampleType type;
        bool passRange;
        int frames; // read back
        bool exact;
    } rows[] = {
        {"a.flac", Handler(PlioxHost::kNativePlugin_LSF, u"FLAC"), pliox::kAudioSampleType_24Bit, false, 30000, true},
        {"b.wav", Handler(PlioxHost::kNativePlugin_Wave), pliox::kAudioSampleType_32BitFloat, true, 1000, true},
        {"c.aif", Handler(PlioxHost::kNativePlugin_Aiff), pliox::kAudioSampleType_24Bit, true, 1000, true},
        {"d.m4a", Handler(PlioxHost::kNativePlugin_MF, u"M4A"), pliox::kAudioSampleType_Unknown, false, 30000, false},
    };
    auto seq = hbetest::MakeSequence(2, 30000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The new file is first written under the name with the prefix, in the same folder as its
        // target.
        const File target = In(r.name), beside = In(std::string("~$") + r.name);
        // An old file already stands at the target, so the export has to replace it, not just
        // create it.
        hvtest::WriteFile(target.NativePath(), "old");
        // Each row passes start 500 and length 1000, but they count only where passRange is true:
        // b.wav gets 1000 frames, a.flac all 30000.
        auto op = Make(seq, r.handler, r.type, target, beside, nullptr, r.passRange, 500, 1000);
        ASSERT_TRUE(op->ProcessStart(true));
        // Every status above Running is an end, so a failed or cancelled export stops the wait
        // too. The next check then tells which it was and prints the error.
        ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
        ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
        EXPECT_EQ(op->GetFileName(), target.FullPath());
        // The file beside the target has to be gone once it has taken the target's place.
        EXPECT_FALSE(std::filesystem::exists(beside.NativePath()));
        boost::intrusive_ptr<PlioxAudioFileSettings> written;
        ASSERT_TRUE(op->GetSettings(written));
        // The settings recorded by the operation tell the frames of the export, not of the
        // sequence: 1000 for a range out of 30000.
        EXPECT_EQ(written->GetSampleCount(), r.frames);
        EXPECT_FALSE(op->GetFormatDescription().empty());

        zvcore::UTF16String error;
        auto reader = MediaReader::OpenAudioFile(target.NativePath(), &error);
        // Not every format opens as a plain audio file, so the container reader is the second try.
        // Only when both refuse does the row fail, with the error of the second.
        if (!reader)
            reader = MediaReader::OpenContainerFile(target.NativePath(), &error);
        ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
        auto back = AudioSourceSequence::Create(u"back", reader, reader->GetAudioFormatDescription(), &error);
        ASSERT_TRUE(back);
        if (!r.exact) {
            // A lossy codec may add or drop some frames at the ends, so up to 2048 frames of
            // difference are accepted and the samples are not compared.
            EXPECT_LE(std::llabs(back->GetDuration() - r.frames), 2048);
            continue;
        }
        ASSERT_EQ(back->GetDuration(), r.frames);
        // Frame 0 of a ranged file is frame 500 of the sequence, and its last frame, 999, is frame
        // 1499.
        const int64_t from = r.passRange ? 500 : 0;
        for (int c = 0; c < 2; ++c) {
            const auto want = hbetest::Samples(*seq, c), got = hbetest::Samples(*back, c);
            for (int64_t i = 0; i < r.frames; ++i)
                ASSERT_EQ(got[size_t(i)], want[size_t(from + i)]) << "channel " << c << " frame " << i;
        }
    }
    // One file per row, four in all: each replaced its old target and none left a second file.
    EXPECT_EQ(FilesIn(), std::size(rows));
}

TEST_F(ExportWrite, AWaveTakesThePacketInTheSamePass)
{
    auto seq = hbetest::MakeSequence(1, 4000);
    boost::intrusive_ptr<XmpMetadata> xmp(new XmpMetadata);
    ASSERT_TRUE(xmp->Initialize("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
                                "elements/1.1/\"><dc:format>marker-of-this-test</dc:format></rdf:Description></rdf:RDF>"
                                "</x:xmpmeta>"));
    const File target = In("tagged.wav");
    // Target and file to write are the same here, so the export writes straight to the target and
    // has nothing to rename.
    auto op = Make(seq, Handler(PlioxHost::kNativePlugin_Wave), pliox::kAudioSampleType_16Bit, target, target, xmp);
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    boost::intrusive_ptr<XmpMetadata> written;
    EXPECT_TRUE(op->GetXmpMetadata(written));
    boost::intrusive_ptr<XmpMetadata> read(new XmpMetadata);
    bool unreadable = false;
    // The packet is read from the file on disk, not taken from the operation, so this shows that
    // it was really written.
    ASSERT_TRUE(read->ReadFromFile(target.FullPath(), unreadable));
    EXPECT_FALSE(unreadable);
    std::string packet;
    read->GetPayload(packet);
    // Only the marker is looked for, since the packet may be laid out differently after it has
    // been parsed and written again.
    EXPECT_NE(packet.find("marker-of-this-test"), std::string::npos) << packet;
    // The library wants a zeroed format when it opens a file for reading, hence the empty braces.
    SF_INFO info{};
    // Opening with a second library shows that the packet did not spoil the file's structure, and
    // gives a frame count to compare.
    SNDFILE* file = sf_open(target.NativePath().c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    sf_close(file);
    EXPECT_EQ(info.frames, 4000);
    EXPECT_EQ(op->GetWarningText(), u"");
}

TEST_F(ExportWrite, AnAiffTakesThePacketAndTheSourcesUnknownChunksInTheSamePass)
{
    // The source: an AIFF file with a chunk of its own.
    const std::string source = (dir_ / "source.aif").string();
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 48000;
        info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(source.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(file);
        std::string bytes = "the source's own chunk!!"; // whole words: the library pads chunks to them
        SF_CHUNK_INFO chunk{};
        // A chunk id is four bytes without a closing zero, so it is copied by length and its size
        // is given apart.
        std::memcpy(chunk.id, "ZzZz", 4);
        chunk.id_size = 4;
        chunk.datalen = unsigned(bytes.size());
        chunk.data = bytes.data();
        // The library takes chunks only before the first samples are written, so this has to come
        // ahead of the write below.
        ASSERT_EQ(sf_set_chunk(file, &chunk), SF_ERR_NO_ERROR);
        const std::vector<short> silence(100, 0);
        sf_write_short(file, silence.data(), sf_count_t(silence.size()));
        // Closing completes the header; until then the file on disk may not be readable.
        sf_close(file);
    }
    boost::intrusive_ptr<XmpMetadata> xmp(new XmpMetadata);
    ASSERT_TRUE(xmp->Initialize("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
                                "elements/1.1/\"><dc:format>aiff-marker-of-this-test</dc:format></rdf:Description>"
                                "</rdf:RDF></x:xmpmeta>"));
    auto seq = hbetest::MakeSequence(1, 4000);
    const PlioxHandlerID handler = Handler(PlioxHost::kNativePlugin_Aiff);
    // Built by hand and not through Make, because Make passes an empty source path and this export
    // has to be told where to find the unknown chunks.
    PlioxFileWrapper file;
    ASSERT_TRUE(PlioxHost::Instance().NewFile(handler, file));
    AudioFormat format = seq->GetAudioFormat();
    format.SetSampleType(pliox::kAudioSampleType_16Bit);
    boost::intrusive_ptr<PlioxAudioFileSettings> settings(new PlioxAudioFileSettings(format, seq->GetDuration(), handler));
    PlioxPlugin::ExtendedExportSettingsInfo info;
    ASSERT_TRUE(file.GetAudioWriter()->GetExtendedExportSettingsInfo(*settings, info));
    // Checked first, so that a writer that does not claim to carry the packet stops the test here
    // and not at the search for the marker.
    ASSERT_TRUE(info.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp);
    const File target = In("tagged.aif");
    // The sequence supplies the audio, while the source path is given for its chunks. The 100
    // silent frames of the source must not reach the target, which is why the frame count is
    // checked at the end.
    boost::intrusive_ptr<ExportAudioOperation> op(new ExportAudioOperation(
        u"Saving...", u"Save", seq, zvcore::UTF8to16(source), File(), target, target, file.GetAudioWriter(), settings,
        xmp, info.flags1, info.flags2, false, ExportConstants::kExportType_SaveAs, false, 0, 0, false));
    ASSERT_TRUE(op->ProcessStart(true));
    // Nothing is pumped before this, so the write has to be finished when ProcessStart(true)
    // returns.
    ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_EQ(op->GetWarningText(), u"");
    boost::intrusive_ptr<XmpMetadata> written;
    EXPECT_TRUE(op->GetXmpMetadata(written));

    // Read back through the landed readers: the packet, the chunk, the audio.
    boost::intrusive_ptr<XmpMetadata> read(new XmpMetadata);
    bool unreadable = false;
    ASSERT_TRUE(read->ReadFromFile(target.FullPath(), unreadable));
    std::string packet;
    read->GetPayload(packet);
    EXPECT_NE(packet.find("aiff-marker-of-this-test"), std::string::npos) << packet;
    MetadataResourceList resources;
    ASSERT_TRUE(ReadMetadataChunksFromFile(target.FullPath(), resources));
    std::string carried;
    for (const auto& resource : resources) {
        ChunkFamily family{};
        std::string id;
        // The id means something only when the call succeeds, so the result is tested before the
        // id is compared.
        if (GetChunkOfResourceType(resource->GetTypeID(), family, id) && id == "ZzZz") {
            // ReadBytes writes into the string's own memory, so the string has to have its full
            // size first.
            carried.resize(size_t(resource->GetSize()));
            ASSERT_TRUE(resource->ReadBytes(0, resource->GetSize(), carried.data()));
        }
    }
    // If no chunk with that id was found, the string is still empty and this fails.
    EXPECT_EQ(carried, "the source's own chunk!!");
    SF_INFO back{};
    SNDFILE* sound = sf_open(target.NativePath().c_str(), SFM_READ, &back);
    ASSERT_TRUE(sound);
    sf_close(sound);
    EXPECT_EQ(back.frames, 4000);
}

TEST_F(ExportWrite, AFailedWriteLeavesTheTargetAndNothingBesideIt)
{
    auto seq = hbetest::MakeSequence(9, 1000); // MP3 holds two channels at most
    const File target = In("x.mp3"), beside = In("~$x.mp3");
    hvtest::WriteFile(target.NativePath(), "old");
    auto op = Make(seq, Handler(PlioxHost::kNativePlugin_Mp3), pliox::kAudioSampleType_Unknown, target, beside);
    // Starting succeeds even though the format cannot be written. The refusal shows up later, in
    // the status and the error text.
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_FALSE(op->DidSaveComplete());
    EXPECT_NE(op->GetOperationError().GetErrorText().find(u"one or two channels"), zvcore::UTF16String::npos);
    // The old content proves that the target was not touched, and the count of one that nothing
    // was left beside it.
    EXPECT_EQ(hvtest::ReadFile(target.NativePath()), "old");
    EXPECT_EQ(FilesIn(), 1u);
}

TEST_F(ExportWrite, ACancelHalfWayStopsTheWriteAndLeavesTheTarget)
{
    // The audio is one block, appended eleven times to itself for twelve in all. That makes the
    // encoding long enough to be caught half-way.
    const int64_t block = AudioSourceBlock::kDefaultBlockLength;
    auto seq = hbetest::MakeSequence(1, block);
    AudioSelection one;
    ASSERT_TRUE(seq->CopyAllBlocksInTimeRange(one, 0, block));
    for (int b = 1; b < 12; ++b)
        ASSERT_TRUE(seq->AddAudio(one, false));
    const File target = In("long.m4a"), beside = In("~$long.m4a");
    hvtest::WriteFile(target.NativePath(), "old");
    auto op = Make(seq, Handler(PlioxHost::kNativePlugin_MF, u"M4A"), pliox::kAudioSampleType_Unknown, target, beside);
    // Started with false, unlike the other exports here: the call has to come back while the write
    // is still running, or there would be nothing to cancel.
    ASSERT_TRUE(op->ProcessStart(false));
    // The second condition ends the wait if the write finishes or fails before 50 percent is seen.
    // The check after it then reports that instead of cancelling a write that is over.
    ASSERT_TRUE(PumpUntil([&] { return op->GetProgress() >= 50.0f || op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Running) << "ended before half-way";
    op->Cancel();
    // Cancel only asks for the stop. The folder can be checked once the status shows that the
    // worker has ended.
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    // Progress must not jump to 100 on a cancel, as that would look like a finished save.
    EXPECT_LT(op->GetProgress(), 100.0f);
    EXPECT_FALSE(op->DidSaveComplete());
    EXPECT_EQ(hvtest::ReadFile(target.NativePath()), "old");
    // Only the old target remains; the half-written file beside it has been removed.
    EXPECT_EQ(FilesIn(), 1u);
}

// The sequence reads the file it is saved over; the new file goes beside it and is renamed over
// it, so the sequence keeps reading the old one through its open file.
TEST_F(ExportWrite, ASaveOverAWaveReadInPlaceKeepsTheSequenceReadingTheOld)
{
    const File target = In("song.wav"), beside = In("~$song.wav");
    zvcore::UTF16String error;
    // A length of -1 writes up to the end of the sequence, here all 20000 frames, as the duration
    // checked below confirms.
    ASSERT_TRUE(WriteAudioFile(target.NativePath(), *hbetest::MakeSequence(2, 20000), 0, -1, AudioFileWriteSettings{}, &error));
    auto reader = MediaReader::OpenAudioFile(target.NativePath(), &error);
    ASSERT_TRUE(reader);
    // This sequence takes its samples from the reader on song.wav, the very file that is replaced
    // below.
    auto inPlace = AudioSourceSequence::Create(u"song", reader, reader->GetAudioFormatDescription(), &error);
    ASSERT_TRUE(inPlace);
    // Taken before the save, to compare with what the same sequence gives afterwards.
    const std::vector<float> before = hbetest::Samples(*inPlace, 1);
    // The edit: the first half of the audio, in a copy of its own, is what is saved.
    auto edited = AudioSourceSequence::CreateByCopy(inPlace, 0, 10000);
    auto op = Make(edited, Handler(PlioxHost::kNativePlugin_Wave), pliox::kAudioSampleType_32BitFloat, target, beside);
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    SF_INFO info{};
    SNDFILE* file = sf_open(target.NativePath().c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    sf_close(file);
    // The target now holds the 10000 frames of the edit, while the sequence opened earlier must
    // still report 20000.
    EXPECT_EQ(info.frames, 10000);
    EXPECT_EQ(inPlace->GetDuration(), 20000);
    // The samples are asked for again after the replacement, so this covers the second half too,
    // which the new file no longer has.
    EXPECT_EQ(hbetest::Samples(*inPlace, 1), before);
}

TEST_F(ExportWrite, AFileCopyIsByteForByteAndACancelledOneLeavesNothing)
{
    std::string content;
    // The length is 3 MiB plus 17 bytes, so the last piece of the copy is a short one. The shifted
    // term changes the pattern every 2048 bytes: byte 0 is 0 and byte 2048 is 1, so neighbouring
    // stretches differ.
    for (int i = 0; i < 3 * (1 << 20) + 17; ++i)
        content.push_back(char(i * 7 + (i >> 11)));
    const File source = In("movie.mov"), copy = In("copied.mov");
    hvtest::WriteFile(source.NativePath(), content);
    boost::intrusive_ptr<CopyFileOnDiskOperation> op(new CopyFileOnDiskOperation(u"Copying File...", u"File Copy", source, copy));
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(hvtest::ReadFile(copy.NativePath()), content);
    // Unlike a cancelled export, a finished copy has to end at exactly 100.
    EXPECT_EQ(op->GetProgress(), 100.0f);

    // Cancelled when the copy is under way: the old destination stays, nothing is left beside it.
    hvtest::WriteFile(copy.NativePath(), "old");
    boost::intrusive_ptr<CopyFileOnDiskOperation> cancelled(
        new CopyFileOnDiskOperation(u"Copying File...", u"File Copy", source, copy));
    // The cancel is set before the start, so the result does not depend on how fast the copy runs.
    cancelled->Cancel();
    // The return value is not checked, as the test asks only that the operation ends in some state
    // other than Completed and leaves the old file.
    cancelled->ProcessStart(true);
    ASSERT_TRUE(PumpUntil([&] { return cancelled->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_NE(cancelled->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(hvtest::ReadFile(copy.NativePath()), "old");
    // A missing source fails and leaves the destination.
    boost::intrusive_ptr<CopyFileOnDiskOperation> missing(
        new CopyFileOnDiskOperation(u"Copying File...", u"File Copy", In("none.mov"), copy));
    // The absent source is reported through the final status, not by the start.
    ASSERT_TRUE(missing->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return missing->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_EQ(missing->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(hvtest::ReadFile(copy.NativePath()), "old");
    // Only movie.mov and copied.mov are left after a copy that worked, one cancelled and one
    // failed.
    EXPECT_EQ(FilesIn(), 2u);
}

// Only the metadata changed: the file holding the audio is copied and takes the new packet.
TEST_F(ExportWrite, AMetadataOnlySaveCopiesTheFileWithTheNewPacket)
{
    // The first file holds the audio and stays as it is; the second is the one that gets the new
    // packet.
    const File audio = In("unchanged.wav"), target = In("retagged.wav");
    zvcore::UTF16String error;
    auto seq = hbetest::MakeSequence(2, 3000);
    ASSERT_TRUE(WriteAudioFile(audio.NativePath(), *seq, 0, -1, AudioFileWriteSettings{}, &error));
    boost::intrusive_ptr<XmpMetadata> xmp(new XmpMetadata);
    ASSERT_TRUE(xmp->Initialize("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
                                "elements/1.1/\"><dc:format>new-tag</dc:format></rdf:Description></rdf:RDF>"
                                "</x:xmpmeta>"));
    PlioxFileWrapper file;
    ASSERT_TRUE(PlioxHost::Instance().NewFile(Handler(PlioxHost::kNativePlugin_Wave), file));
    // The settings describe audio that is already on disk, so format and length match the 3000
    // frames written above.
    boost::intrusive_ptr<PlioxAudioFileSettings> settings(
        new PlioxAudioFileSettings(seq->GetAudioFormat(), 3000, Handler(PlioxHost::kNativePlugin_Wave)));
    // No sequence is passed. The path and the file both name the existing audio, and that is where
    // the samples come from. The flags are given directly, with the one that says the packet can
    // be carried.
    boost::intrusive_ptr<ExportAudioOperation> op(new ExportAudioOperation(
        u"Saving...", u"Save", nullptr, audio.FullPath(), audio, target, target, file.GetAudioWriter(), settings, xmp, 0,
        PlioxPlugin::kExportFlag2_CarriesXmp, false, ExportConstants::kExportType_Save, false, 0, 0, false));
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return op->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    auto reader = MediaReader::OpenAudioFile(target.NativePath(), &error);
    ASSERT_TRUE(reader);
    auto back = AudioSourceSequence::Create(u"back", reader, reader->GetAudioFormatDescription(), &error);
    // Compared exactly, since copied samples must not change at all, not even by rounding.
    EXPECT_EQ(hbetest::Samples(*back, 1), hbetest::Samples(*seq, 1));
    boost::intrusive_ptr<XmpMetadata> read(new XmpMetadata);
    bool unreadable = false;
    ASSERT_TRUE(read->ReadFromFile(target.FullPath(), unreadable));
    std::string packet;
    read->GetPayload(packet);
    EXPECT_NE(packet.find("new-tag"), std::string::npos);
}

TEST_F(ExportWrite, AWaveTakesThePacketAndTheSourcesUnknownChunksBeforeItsSamples)
{
    // The source: a WAV file with a chunk of its own and an old packet.
    const std::string source = (dir_ / "source.wav").string();
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 48000;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(source.c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(file);
        // The source carries two chunks: one that the export does not know and has to take over,
        // and an old packet that must give way to the new one.
        for (std::string id : {"ZzZz", "_PMX"}) {
            std::string bytes = id == "ZzZz" ? "the source's own chunk!!" : "<old-packet-of-the-source/>";
            SF_CHUNK_INFO chunk{};
            std::memcpy(chunk.id, id.data(), 4);
            chunk.id_size = 4;
            chunk.datalen = unsigned(bytes.size());
            chunk.data = bytes.data();
            // Both chunks are set before any samples are written, as the library demands.
            ASSERT_EQ(sf_set_chunk(file, &chunk), SF_ERR_NO_ERROR);
        }
        const std::vector<short> silence(100, 0);
        sf_write_short(file, silence.data(), sf_count_t(silence.size()));
        sf_close(file);
    }
    boost::intrusive_ptr<XmpMetadata> xmp(new XmpMetadata);
    ASSERT_TRUE(xmp->Initialize("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                "22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/"
                                "elements/1.1/\"><dc:format>wave-marker-of-this-test</dc:format></rdf:Description>"
                                "</rdf:RDF></x:xmpmeta>"));
    auto seq = hbetest::MakeSequence(1, 4000);
    const PlioxHandlerID handler = Handler(PlioxHost::kNativePlugin_Wave);
    PlioxFileWrapper file;
    ASSERT_TRUE(PlioxHost::Instance().NewFile(handler, file));
    AudioFormat format = seq->GetAudioFormat();
    format.SetSampleType(pliox::kAudioSampleType_24Bit);
    boost::intrusive_ptr<PlioxAudioFileSettings> settings(new PlioxAudioFileSettings(format, seq->GetDuration(), handler));
    PlioxPlugin::ExtendedExportSettingsInfo info;
    ASSERT_TRUE(file.GetAudioWriter()->GetExtendedExportSettingsInfo(*settings, info));
    // Without this flag the packet would not be part of the same pass, and the checks on its place
    // in the file would have no meaning.
    ASSERT_TRUE(info.flags2 & PlioxPlugin::kExportFlag2_CarriesXmp);
    const File target = In("tagged.wav"), beside = In("~$tagged.wav");
    hvtest::WriteFile(target.NativePath(), "old");
    // The source path is passed for its chunks only; the samples come from the sequence. The write
    // goes beside the target, which already holds an old file.
    boost::intrusive_ptr<ExportAudioOperation> op(new ExportAudioOperation(
        u"Saving...", u"Save", seq, zvcore::UTF8to16(source), File(), target, beside, file.GetAudioWriter(), settings,
        xmp, info.flags1, info.flags2, false, ExportConstants::kExportType_SaveAs, false, 0, 0, false));
    ASSERT_TRUE(op->ProcessStart(true));
    ASSERT_TRUE(op->DidSaveComplete()) << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_EQ(op->GetWarningText(), u"");
    boost::intrusive_ptr<XmpMetadata> written;
    EXPECT_TRUE(op->GetXmpMetadata(written));
    EXPECT_FALSE(std::filesystem::exists(beside.NativePath()));

    // Written by the header writer: one packet, one broadcast-wave chunk, the source's chunk, all
    // before the samples.
    const std::string bytes = hvtest::ReadFile(target.NativePath());
    // Finds the first place where these four letters occur, taken as the start of the samples. The
    // test's packet must therefore not contain the word itself, or the comparison would be made
    // with a place too early.
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    for (const char* id : {"_PMX", "bext", "ZzZz"}) {
        SCOPED_TRACE(id);
        // An id that is not found gives npos, the largest value, so this fails for an absent chunk
        // as well as for one after the samples.
        EXPECT_LT(bytes.find(id), data);
        // The second search starts one byte past the first hit, so npos means that the id occurs
        // exactly once.
        EXPECT_EQ(bytes.find(id, bytes.find(id) + 1), std::string::npos);
    }
    // Catches an old packet taken over under whatever id, which counting the ids alone would not.
    EXPECT_EQ(bytes.find("old-packet-of-the-source"), std::string::npos);

    // Read back through the landed readers: the packet, the chunk, the audio.
    boost::intrusive_ptr<XmpMetadata> read(new XmpMetadata);
    bool unreadable = false;
    ASSERT_TRUE(read->ReadFromFile(target.FullPath(), unreadable));
    std::string packet;
    read->GetPayload(packet);
    EXPECT_NE(packet.find("wave-marker-of-this-test"), std::string::npos) << packet;
    MetadataResourceList resources;
    ASSERT_TRUE(ReadMetadataChunksFromFile(target.FullPath(), resources));
    std::string carried;
    for (const auto& resource : resources) {
        ChunkFamily family{};
        std::string id;
        // The same walk as for the AIFF file: other resources are passed over, and the string
        // stays empty if the chunk did not arrive.
        if (GetChunkOfResourceType(resource->GetTypeID(), family, id) && id == "ZzZz") {
            carried.resize(size_t(resource->GetSize()));
            ASSERT_TRUE(resource->ReadBytes(0, resource->GetSize(), carried.data()));
        }
    }
    EXPECT_EQ(carried, "the source's own chunk!!");
    zvcore::UTF16String error;
    auto reader = MediaReader::OpenAudioFile(target.NativePath(), &error);
    ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
    auto back = AudioSourceSequence::Create(u"back", reader, reader->GetAudioFormatDescription(), &error);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetDuration(), 4000);
    const auto want = hbetest::Samples(*seq, 0), got = hbetest::Samples(*back, 0);
    // The tolerance is one step of 24-bit audio, 1/2^23 of full scale, and every seventh frame is
    // compared.
    for (size_t i = 0; i < want.size(); i += 7)
        EXPECT_NEAR(got[i], want[i], 1.0 / 8388608) << i;
}

TEST_F(ExportWrite, AConversionThenAWriteRunsWithoutTheMainThreadBetweenThem)
{
    // Float audio rounded to 16 bits, then written: the write takes the converted audio on its own
    // worker, so the chain ends while nothing pumps the main thread.
    auto seq = hbetest::MakeSequence(2, 30000);
    const File target = In("out.wav"), beside = In("~$out.wav");
    ConvertSampleTypeParameters p;
    p.targetBitDepth = 16;
    // Not started here; the chain below runs it, and the write asks it for the audio.
    const boost::intrusive_ptr<ConvertSampleTypeRenderOperation> conversion(
        new ConvertSampleTypeRenderOperation(u"", u"", u"", seq, p, false, nullptr));
    // Make needs the sequence for the format and the length. It is then taken away again, so that
    // the write can get its audio only from the conversion.
    auto write = Make(seq, Handler(PlioxHost::kNativePlugin_Wave), pliox::kAudioSampleType_16Bit, target, beside);
    write->SetAudioSourceSequence(nullptr);
    write->SetAudioSourceConversion(conversion);
    // The order matters: the write has no audio until the conversion before it has run.
    const boost::intrusive_ptr<MultiAsyncOperation> chain(
        new MultiAsyncOperation(u"", u"", std::vector<AsyncOperationPtr>{conversion, write}));
    chain->SetChildrenIndependent(true);
    ASSERT_TRUE(chain->ProcessStart(true));
    // Waits without pumping on purpose. PumpUntil would run work queued for the main thread and so
    // hide a chain that depends on it. The 60 seconds turn a chain that hangs into a failed test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (chain->GetOperationStatus() <= kAsyncOperationStatus_Running && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Also fails if the deadline passed, because the status is then still at Running or below.
    ASSERT_EQ(chain->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(chain->GetOperationError().GetErrorText());
    ASSERT_TRUE(write->DidSaveComplete());
    // Only now is the main thread's work let through, so that nothing of the chain is pending when
    // the test goes on and the host is later shut down.
    ASSERT_TRUE(PumpUntil([&] { return AsyncQueueManager::IsIdle(); }));

    SF_INFO info{};
    SNDFILE* file = sf_open(target.NativePath().c_str(), SFM_READ, &info);
    ASSERT_TRUE(file);
    // Two channels are interleaved, so 30000 frames need 60000 values. Frame i of channel c is at
    // 2 * i + c: frame 7 of channel 1 is value 15.
    std::vector<float> back(size_t(info.frames) * 2);
    // This call counts frames, not single values, both in its argument and in its result.
    EXPECT_EQ(sf_readf_float(file, back.data(), info.frames), 30000);
    sf_close(file);
    // The mask leaves only the sample encoding, without the container type.
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> in = hbetest::Samples(*seq, c);
        std::vector<float> rounded(in.size());
        // The expected values come from rounding the original samples the same way, to 16 bits. A
        // float holds any 16-bit step exactly, so the comparison needs no tolerance.
        dsp::Requantize(16, in.data(), rounded.data(), in.size());
        for (size_t i = 0; i < in.size(); i += 7)
            ASSERT_EQ(back[2 * i + size_t(c)], rounded[i]) << c << " " << i;
    }

    // A write whose conversion never ran fails and leaves nothing.
    const File other = In("other.wav");
    // Set up like the first conversion but never started, so it has no result to give.
    const boost::intrusive_ptr<ConvertSampleTypeRenderOperation> idle(
        new ConvertSampleTypeRenderOperation(u"", u"", u"", seq, p, false, nullptr));
    // Writes directly under the final name, so even a file that was only begun would be seen by
    // the last check.
    auto orphan = Make(seq, Handler(PlioxHost::kNativePlugin_Wave), pliox::kAudioSampleType_16Bit, other, other);
    orphan->SetAudioSourceSequence(nullptr);
    orphan->SetAudioSourceConversion(idle);
    // The start itself is accepted; that there is no converted audio shows only in the final
    // status.
    ASSERT_TRUE(orphan->ProcessStart(true));
    ASSERT_TRUE(PumpUntil([&] { return orphan->GetOperationStatus() > kAsyncOperationStatus_Running; }));
    EXPECT_EQ(orphan->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_FALSE(std::filesystem::exists(other.NativePath()));
}
