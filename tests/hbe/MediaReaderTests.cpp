/*
 * Opens sound files and containers through MediaReader and checks what it reports against files
 * written with known content. The fixture encodes its files once into a shared folder, and the
 * header tests make small files of their own in a local folder. A reader is checked along two
 * paths: reading in place, and decoding through a decoder that it creates, which DecodedFrames
 * runs to the end. The conform test goes further and queues the decoding as an operation, then
 * runs the main thread's queue until its finished signal arrives. The tests of the fixture share
 * its files, so one that moves a file has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <sndfile.h>

#include "MediaTestFiles.h"
#include "TempFolders.h"
#include "WatchedFifo.h"
#include "hbe/MediaChunks.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConformOperation.h"
#include "hbe/MediaReader.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;

namespace {

// Made once for the suite: encoding video takes a moment.
class MediaFiles : public ::testing::Test {
protected:
    // The folder has to be made before the first call of Path(), which dereferences dir_.
    static void SetUpTestSuite()
    {
        dir_ = new hvtest::TempDir;
        struct {
            const char* name;
            int format;
        } sound[] = {
            {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},  {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
            {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},   {"s16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
            {"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}, {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
            {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        };
        for (const auto& s : sound)
            ASSERT_TRUE(mediatest::WriteSoundFile(Path(s.name), s.format, 2, 44100, kSoundFrames)) << s.name;
        for (const auto& c : kContainers)
            ASSERT_TRUE(mediatest::WriteContainer(Path(c.name), c.spec)) << c.name;
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Path(const std::string& name) { return (*dir_ / name).string(); }

    // 44421 frames are not a multiple of the 8192 that DecodedFrames asks for (5 x 8192 = 40960,
    // 3461 left), so decoding has to end with a partial block.
    static constexpr int64_t kSoundFrames = 44100 + 321;
    // In a spec, 0 video frames make a file with sound only, and false as the last value makes one
    // without sound. The container test picks its checks by these two.
    struct Container {
        const char* name;
        mediatest::ContainerSpec spec;
    };
    static inline const Container kContainers[] = {
        {"v.mp4", {"mp4", 300, true}},      {"v.mov", {"mov", 300, true}}, {"v.mkv", {"matroska", 300, true}},
        {"v.avi", {"avi", 300, true}},      {"a.m4a", {"ipod", 0, true}},  {"a.aac", {"adts", 0, true}},
        {"silent.mp4", {"mp4", 300, false}},
    };
    static inline hvtest::TempDir* dir_ = nullptr;
};

// Decodes the whole audio through a decoder of the reader's own.
int64_t DecodedFrames(const MediaReader& reader)
{
    auto decoder = reader.CreateAudioDecoder();
    if (!decoder)
        return -1;
    std::vector<float> buffer(size_t(8192) * size_t(reader.GetAudioFormat().GetChannelCount()));
    int64_t total = 0;
    for (int64_t n; (n = decoder->Decode(8192, buffer.data())) > 0;)
        total += n;
    return total;
}

} // namespace

TEST_F(MediaFiles, SoundFilesGiveTheirFormatLengthAndWhetherTheyAreReadInPlace)
{
    // The tolerance is one step of the sample type, 1/32768 for 16 bits and 1/8388608 for 24;
    // floats have to match exactly. Lossless files get no leeway in length, while the two lossy
    // ones may differ by the frames their codecs add.
    struct {
        const char* name;
        pliox::AudioSampleType type;
        bool inPlace;
        const char* text;     // in the format description
        int64_t priming;      // decoded frames may differ by this much
        float tolerance;      // of the samples, where read in place
    } rows[] = {
        {"s16.wav", pliox::kAudioSampleType_16Bit, true, "WAV", 0, 1.0f / 32768},
        {"s24.wav", pliox::kAudioSampleType_24Bit, true, "WAV", 0, 1.0f / 8388608},
        {"f32.wav", pliox::kAudioSampleType_32BitFloat, true, "WAV", 0, 0.0f},
        {"s16.aiff", pliox::kAudioSampleType_16Bit, true, "AIFF", 0, 1.0f / 32768},
        {"s16.flac", pliox::kAudioSampleType_16Bit, false, "FLAC", 0, 0},
        {"a.mp3", pliox::kAudioSampleType_32BitFloat, false, "MPEG", 2400, 0},
        {"a.ogg", pliox::kAudioSampleType_32BitFloat, false, "Ogg", 1024, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        zvcore::UTF16String error;
        auto reader = MediaReader::OpenAudioFile(Path(r.name), &error);
        ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
        EXPECT_EQ(reader->GetAudioFormat().GetChannelCount(), 2);
        EXPECT_EQ(reader->GetAudioFormat().GetSampleRate(), 44100);
        EXPECT_EQ(reader->GetAudioFormat().GetSampleType(), r.type);
        EXPECT_NEAR(double(reader->GetDuration()), double(kSoundFrames), double(r.priming));
        EXPECT_EQ(reader->CanReadInPlace(), r.inPlace ? ReadInPlace::kYes : ReadInPlace::kNo);
        EXPECT_FALSE(reader->GetVideoFormat().HasVideo());
        EXPECT_EQ(reader->GetVideoFrameCount(), 0);
        EXPECT_NE(zvcore::UTF16to8(reader->GetAudioFormatDescription()).find(r.text), std::string::npos)
            << zvcore::UTF16to8(reader->GetAudioFormatDescription());
        // Without its extension "s16.wav" becomes "s16", the part before the first dot.
        EXPECT_EQ(reader->GetDisplayName(false), zvcore::UTF8to16(std::string(r.name).substr(0, std::string(r.name).find('.'))));
        EXPECT_NEAR(double(DecodedFrames(*reader)), double(kSoundFrames), double(r.priming));
        if (r.inPlace) {
            std::vector<float> l(100), rr(100);
            float* planes[2] = {l.data(), rr.data()};
            // The read starts in the middle of the file, so the position has to be honoured. Only
            // the second plane is compared, with the signal of channel 1; the first merely needs
            // somewhere to go.
            ASSERT_TRUE(reader->ReadFramesPlanar(30000, 100, planes));
            for (int i = 0; i < 100; ++i)
                ASSERT_NEAR(rr[size_t(i)], mediatest::Signal(1, 30000 + i, 44100), r.tolerance) << i;
        }
    }
}

TEST_F(MediaFiles, ContainersGiveTheirStreamsFromTheHeaderAlone)
{
    for (const auto& c : kContainers) {
        SCOPED_TRACE(c.name);
        zvcore::UTF16String error;
        auto reader = MediaReader::OpenContainerFile(Path(c.name), &error);
        ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
        EXPECT_EQ(reader->CanReadInPlace(), ReadInPlace::kNo);
        const VideoFormat video = reader->GetVideoFormat();
        if (c.spec.videoFrames) {
            EXPECT_TRUE(video.HasVideo());
            // The rate is an exact fraction, so a rounded 29.97 would not pass.
            EXPECT_EQ(video.GetFrameRate(), boost::rational<int64_t>(30000, 1001));
            EXPECT_EQ(video.GetWidth(), 640);
            EXPECT_EQ(video.GetHeight(), 360);
            EXPECT_EQ(reader->GetVideoFrameCount(), 300);
            EXPECT_NE(zvcore::UTF16to8(reader->GetVideoFormatDescription()).find("640 x 360"), std::string::npos);
        } else {
            EXPECT_FALSE(video.HasVideo());
            EXPECT_EQ(reader->GetVideoFrameCount(), 0);
        }
        if (!c.spec.audio) {
            EXPECT_EQ(reader->GetAudioFormat().GetChannelCount(), 0);
            // Without sound there is no decoder to be had, and the rest of the loop, which needs
            // one, is skipped.
            EXPECT_FALSE(reader->CreateAudioDecoder());
            continue;
        }
        EXPECT_EQ(reader->GetAudioFormat().GetChannelCount(), 2);
        EXPECT_EQ(reader->GetAudioFormat().GetSampleRate(), 48000);
        EXPECT_NE(zvcore::UTF16to8(reader->GetAudioFormatDescription()).find("AAC"), std::string::npos);
        // The header's length and the decoded one: up to the encoder's priming and padding.
        const int64_t frames = mediatest::ContainerAudioFrames(c.spec);
        if (std::string(c.name) != "a.aac") { // a raw stream's length is only an estimate
            EXPECT_NEAR(double(reader->GetDuration()), double(frames), 2048.0);
        }
        // AAC codes sound in blocks of 1024 frames, so the leeway of 2048 is two blocks.
        EXPECT_NEAR(double(DecodedFrames(*reader)), double(frames), 2048.0);
    }
}

TEST_F(MediaFiles, ReadersReadTheFileTheyOpenedEvenWhenAnotherTakesItsPlace)
{
    const std::string path = (*dir_ / "moved.mp4").string();
    ASSERT_TRUE(mediatest::WriteContainer(path, {"mp4", 0, true}));
    auto reader = MediaReader::OpenContainerFile(path);
    ASSERT_TRUE(reader);
    // The decoder is created only after this rename, inside DecodedFrames. It has to work from the
    // file the reader already holds, since the path now leads to the AVI file.
    std::filesystem::rename(Path("v.avi"), path); // another file put at the path
    // The length is 10 seconds at 48000. The check is an EXPECT, so a failure does not end the
    // test before the file is moved back for the tests that share it.
    EXPECT_NEAR(double(DecodedFrames(*reader)), 480000.0, 2048.0);
    std::filesystem::rename(path, Path("v.avi"));
}

TEST(MediaReaderHeaders, AbsurdOrForeignInputOpensCleanlyOrNotAtAll)
{
    hvtest::TempDir dir;
    struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty.mp4", ""},
        {"text.mkv", "this is not a media file at all, just text that goes on for a while"},
        {"zeros.avi", std::string(4096, '\0')},
        {"header.aac", "\xff\xf1\x50\x80\x02\x1f\xfc"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        hvtest::WriteFile(dir / r.name, r.bytes);
        zvcore::UTF16String error;
        auto reader = MediaReader::OpenContainerFile((dir / r.name).string(), &error);
        // Either outcome is allowed, but a refusal must come with an error text.
        if (!reader) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        // What opens holds something plausible.
        const int channels = reader->GetAudioFormat().GetChannelCount();
        // An opened file needs video frames or between 1 and 256 channels; a reader with neither
        // fails.
        EXPECT_TRUE(reader->GetVideoFrameCount() > 0 || (channels > 0 && channels <= 256));
    }
    zvcore::UTF16String error;
    EXPECT_FALSE(MediaReader::OpenContainerFile((dir / "missing.mov").string(), &error));
    EXPECT_NE(zvcore::UTF16to8(error).find("does not exist"), std::string::npos);
}

// Whatever sits at the name, an open returns at once: a FIFO would have held an open that waits
// for its writer for ever. Each reader says why it refused.
TEST(MediaReaderHeaders, OnlyRegularFilesAreOpenedAndNothingWaitsOnAFifo)
{
    hvtest::TempDir dir;
    // The folder's name ends like that of a sound file, so the extension alone cannot decide what
    // is opened.
    std::filesystem::create_directory(dir / "folder.wav");
    // Each of the three readers gets a FIFO of its own, so the checks at the end tell which one
    // opened what it should not have.
    hvtest::WatchedFifo wav(dir / "fifo.wav"), mp4(dir / "fifo.mp4"), chunks(dir / "chunks.wav");
    struct {
        std::filesystem::path path;
        bool container;
        const char* says;
    } rows[] = {
        {wav.Path(), false, "cannot be read: it is not a regular file."},
        {mp4.Path(), true, "cannot be read: it is not a regular file."},
        {dir / "folder.wav", false, "is a folder."},
        {dir / "folder.wav", true, "is a folder."},
        {dir / "missing.wav", false, "does not exist."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.string());
        zvcore::UTF16String error;
        const auto reader = r.container ? MediaReader::OpenContainerFile(r.path.string(), &error)
                                        : MediaReader::OpenAudioFile(r.path.string(), &error);
        EXPECT_FALSE(reader);
        EXPECT_NE(zvcore::UTF16to8(error).find(r.says), std::string::npos) << zvcore::UTF16to8(error);
    }
    MetadataResourceList resources;
    // This function has no error text to compare, so only the refusal and the untouched FIFO are
    // checked.
    EXPECT_FALSE(ReadMetadataChunksFromFile(zvcore::UTF8to16(chunks.Path().string()), resources));
    // The refusal has to come from looking at the kind of file, not from opening it and then
    // giving up.
    EXPECT_FALSE(wav.WasOpened());
    EXPECT_FALSE(mp4.WasOpened());
    EXPECT_FALSE(chunks.WasOpened());
}

// The library loops for ever over some chunk sizes that run past the file: such a file is refused
// with its reason before the library sees it, or, where the damage follows the sound data, read
// without what follows.
TEST(MediaReaderHeaders, AChunkThatRunsPastTheFileIsRefusedBeforeTheSoundDataAndCutAfterIt)
{
    hvtest::TempDir dir;
    // A LIST chunk of 38 bytes at offset 36 of a 52-byte file, holding an entry of 0xFFFFFFF7 bytes.
    const unsigned char hostile[] = {0x52, 0x49, 0x46, 0x46, 0x92, 0x00, 0x24, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66,
                                     0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x80, 0xbb,
                                     0x00, 0x00, 0x00, 0xee, 0x02, 0x00, 0x04, 0x00, 0x20, 0x00, 0x4c, 0x49, 0x53,
                                     0x54, 0x26, 0x00, 0x00, 0x00, 0x6e, 0x91, 0x8b, 0x9a, 0xf7, 0xff, 0xff, 0xff};
    const std::string path = (dir / "hostile.wav").string();
    hvtest::WriteFile(path, std::string(reinterpret_cast<const char*>(hostile), sizeof hostile));
    zvcore::UTF16String error;
    // The list starts at 36 and claims 38 bytes after its header of 8, so it would end at 82 in a
    // file of 52.
    EXPECT_FALSE(MediaReader::OpenAudioFile(path, &error));
    EXPECT_EQ(zvcore::UTF16to8(error), "The file \"" + path +
                                           "\" is damaged: the chunk 'LIST' at offset 36 runs past the end of the file.");

    // The same list after the sound data of a whole file: the audio reads as it was written.
    const std::string whole = (dir / "whole.wav").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(whole, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800));
    std::string bytes = hvtest::ReadFile(whole);
    // The last 16 bytes of the array, 52 - 36: the list's header and the 8 bytes of body that are
    // there.
    const std::string list(reinterpret_cast<const char*>(hostile) + 36, 16);
    hvtest::WriteFile(dir / "cut.wav", bytes + list);
    const auto reader = MediaReader::OpenAudioFile((dir / "cut.wav").string(), &error);
    ASSERT_TRUE(reader) << zvcore::UTF16to8(error);
    const auto original = MediaReader::OpenAudioFile(whole, &error);
    ASSERT_TRUE(original);
    // An ASSERT, because the reads below ask for exactly 4800 frames.
    ASSERT_EQ(reader->GetDuration(), 4800);
    std::vector<float> read(4800), expected(4800);
    EXPECT_TRUE(reader->ReadFrames(0, 4800, read.data()));
    EXPECT_TRUE(original->ReadFrames(0, 4800, expected.data()));
    EXPECT_EQ(read, expected);
    // The decoder is a second way to the same sound and must stop at its end as well, leaving out
    // the bytes of the list.
    EXPECT_EQ(DecodedFrames(*reader), 4800);
}

TEST_F(MediaFiles, CompressedFilesAreConformedOnThePoolIntoTemporaryFiles)
{
    zvcore::threads::RegisterMainThread();
    for (const char* name : {"s16.flac", "v.mov"}) {
        SCOPED_TRACE(name);
        auto reader = std::string(name) == "v.mov" ? MediaReader::OpenContainerFile(Path(name))
                                                  : MediaReader::OpenAudioFile(Path(name));
        ASSERT_TRUE(reader);
        boost::intrusive_ptr<ConformOperation> conform(new ConformOperation(u"Reading...", u"Read", reader));
        // The flag is a plain bool without a lock, so the handler has to run on this thread, while
        // RunUntil works through the queue.
        bool finished = false;
        // Connected before the operation is queued: once queued it may finish at any time, and a
        // signal sent before the connection would be missed.
        conform->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
        ASSERT_TRUE(AsyncQueueManager::Queue(conform, AsyncQueueManager::kQueue_Conform));
        // The limit of 60 seconds turns an operation that does not finish into a failure instead
        // of a hang.
        ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(60)));
        EXPECT_EQ(conform->GetOperationStatus(), kAsyncOperationStatus_Completed);
        EXPECT_EQ(conform->GetProgress(), 100.0f);
        AudioSelection audio;
        conform->GetAudioData(audio);
        // The result has one selection per channel, so index 1 below is the right channel.
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_EQ(audio[0].GetSampleRate(), reader->GetAudioFormat().GetSampleRate());
        // The leeway is for the AAC sound of "v.mov". For the FLAC file the samples and the length
        // of a sequence are checked more closely below.
        EXPECT_NEAR(double(audio[1].GetLength()), double(reader->GetDuration()), 2048.0);
        auto file = conform->GetAudioFile();
        ASSERT_TRUE(file);
        EXPECT_FALSE(file->IsReadInPlace());
        if (std::string(name) == "s16.flac") {
            // Lossless: the samples themselves.
            std::vector<float> right(100);
            audio[1].ReadSamples(20000, 100, right.data());
            for (int i = 0; i < 100; ++i)
                ASSERT_NEAR(right[size_t(i)], mediatest::Signal(1, 20000 + i, 44100), 1.0f / 32768) << i;
            // The sequence made of the same file decodes it the same way.
            auto seq = AudioSourceSequence::Create(u"flac", reader, reader->GetAudioFormatDescription());
            ASSERT_TRUE(seq);
            EXPECT_EQ(seq->GetDuration(), audio[0].GetLength());
            // The sequence reports the 16 bits of the source, although the samples are read as
            // floats.
            EXPECT_EQ(seq->GetAudioFormat().GetSampleType(), pliox::kAudioSampleType_16Bit);
        }
    }
}

// A header that gives a sample rate of 0 is refused with our own word for it, not the sound-file
// library's message about its own structures.
TEST(MediaReaderHeaders, ARateOfZeroIsToldAsSuch)
{
    hvtest::TempDir dir;
    const std::string wav = (dir / "rate0.wav").string(), aiff = (dir / "rate0.aiff").string();
    ASSERT_TRUE(mediatest::WriteSoundFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 100));
    ASSERT_TRUE(mediatest::WriteSoundFile(aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 48000, 100));
    // The rate of a WAV file's "fmt " chunk (offset 24), of an AIFF file's COMM chunk (its 80-bit
    // value after channels, frames and bits).
    const auto zero = [](const std::string& path, const char* chunk, long offset, int count) {
        // "r+b" changes the file in place; opening with "w" would empty it first.
        FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_TRUE(f);
        // Only the first 4096 bytes are searched, which is enough for files of 100 frames of 16
        // bits.
        std::vector<char> bytes(4096);
        const size_t size = std::fread(bytes.data(), 1, bytes.size(), f);
        const std::string text(bytes.data(), size);
        const size_t at = text.find(chunk);
        ASSERT_NE(at, std::string::npos);
        // The seek is also what C requires between reading from a stream and writing to it.
        std::fseek(f, long(at) + offset, SEEK_SET);
        for (int i = 0; i < count; ++i)
            std::fputc(0, f);
        std::fclose(f);
    };
    // The id, the size, the format tag and the channel count take 4 + 4 + 2 + 2 = 12 bytes; the
    // rate is the 4 after them.
    zero(wav, "fmt ", 12, 4);
    // The id, the size, the channels, the frames and the bits take 4 + 4 + 2 + 4 + 2 = 16 bytes;
    // the rate is the 10 after them.
    zero(aiff, "COMM", 16, 10);
    for (const std::string& path : {wav, aiff}) {
        SCOPED_TRACE(path);
        zvcore::UTF16String error;
        EXPECT_FALSE(MediaReader::OpenAudioFile(path, &error));
        EXPECT_NE(zvcore::UTF16to8(error).find("sample rate of 0"), std::string::npos) << zvcore::UTF16to8(error);
        EXPECT_EQ(zvcore::UTF16to8(error).find("SF_INFO"), std::string::npos) << zvcore::UTF16to8(error);
    }
}
