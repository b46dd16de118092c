// A waveform document on audio CD: what can be burned, the disc laid out from its CD-track
// markers or the whole file, its CD-Text, the copies with the prompt for blank media between them,
// the disc image written, the program-wide burning count and the drive's lock on every way a burn
// ends; and disc tracks read into the document, one or several, with their markers.
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Asset/AssetSignals.h"
#include "Document/BurningAudio.h"
#include "FakeMedia.h"
#include "Undo/MultiUndoer.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/CDDiscImage.h"
#include "hbe/ExtractFromCDOperation.h"
#include "hbe/FileTrackCDDevice.h"
#include "hbe/ImageWritableCDDevice.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/threads/Gate.h"

namespace {

using namespace wavedoctest;
namespace fs = std::filesystem;

constexpr int64_t kFrame = 588; // samples of one CD frame at 44.1 kHz
constexpr int64_t kMinute = 60 * 44100;

/// Sample i of channel c of 16-bit material, as the integer a 16-bit file holds.
int16_t Material(int c, int64_t i) { return int16_t(((i * 7919 + c * 12345) % 65536) - 32768); }

/// `frames` of silence at the end of every channel: null blocks, which cost no memory.
void AppendSilence(hbe::AudioSourceSequence& sequence, int64_t frames)
{
    hbe::AudioSelection audio;
    for (int c = 0; c < sequence.GetChannelCount(); ++c)
        audio[unsigned(c)] = hbe::AudioSourceChannelSelectionInfo(sequence.GetDuration(), sequence.GetSampleRate(),
                                                                  {hbe::AudioBlockReference{nullptr, 0, frames}});
    ASSERT_TRUE(sequence.AddAudio(audio, false));
}

void AppendPlanes(hbe::AudioSourceSequence& sequence, const std::vector<std::vector<float>>& planes)
{
    std::vector<const float*> pointers;
    for (const auto& plane : planes)
        pointers.push_back(plane.data());
    ASSERT_TRUE(sequence.AddAudio(hbe::CreateAudioSelectionFromBuffers(sequence.GetDuration(), int64_t(planes[0].size()),
                                                                       int(planes.size()), pointers.data(),
                                                                       sequence.GetSampleRate()),
                                  false));
}

/// A writer that keeps the image of every copy and writes nothing: the disc a burn lays out,
/// however long, without its audio being written anywhere. Its medium is blank until a copy is
/// written; Reset takes it out, and `failWrite` makes every copy fail.
class ImageRecorder : public hbe::WritableCDDevice {
public:
    ImageRecorder() : WritableCDDevice(u"Recorder") {}

    hbe::DeviceState GetDeviceState() const override
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    bool Lock(bool lock) override
    {
        std::lock_guard guard(mutex_);
        locked_ = lock;
        return true;
    }
    bool IsLocked() const override
    {
        std::lock_guard lock(mutex_);
        return locked_;
    }
    void Reset() override
    {
        std::lock_guard lock(mutex_);
        state_ = hbe::kDeviceState_NoMedia;
    }
    std::unique_ptr<WriteSession> BeginWrite(std::shared_ptr<const hbe::CDDiscImage> image,
                                             zvcore::UTF16String* errorText) override
    {
        std::lock_guard lock(mutex_);
        if (failWrite || state_ != hbe::kDeviceState_ReadyToWrite) {
            *errorText = u"no blank medium";
            return nullptr;
        }
        state_ = hbe::kDeviceState_WrittenMedia;
        images_.push_back(std::move(image));
        return std::make_unique<Session>();
    }

    std::vector<std::shared_ptr<const hbe::CDDiscImage>> Images() const
    {
        std::lock_guard lock(mutex_);
        return images_;
    }

    bool failWrite = false;

private:
    struct Session : WriteSession {
        bool WriteTrack(size_t, const std::function<void(int64_t)>&, zvcore::UTF16String*) override { return true; }
        bool Close(bool, zvcore::UTF16String*) override { return true; }
    };

    mutable std::mutex mutex_;
    hbe::DeviceState state_ = hbe::kDeviceState_ReadyToWrite;
    bool locked_ = false;
    std::vector<std::shared_ptr<const hbe::CDDiscImage>> images_;
};

class WaveDocumentAudioCD : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        WaveDocumentTest::TearDown();
        EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
        EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());
    }

    /// A new document "Take" (sequence "Take"), kept until the test ends. `sampleType` 0 keeps the
    /// default (float).
    WaveDocumentPtr Make(int rate, int channels = 2, int sampleType = 0)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
        if (sampleType != 0)
            format.SetSampleType(pliox::AudioSampleType(sampleType));
        WaveDocumentPtr document = AsWave(app::WaveDocument::CreateNew(u"Take", format, false));
        Sequence(document)->SetName(u"Take");
        documents_.push_back(document);
        return document;
    }
    /// A document in the disc's own format (44.1 kHz 16-bit stereo): burned without conversion.
    WaveDocumentPtr MakeDiscFormat() { return Make(44100, 2, pliox::kAudioSampleType_16Bit); }

    static boost::intrusive_ptr<hbe::AudioSourceSequence> Sequence(const WaveDocumentPtr& document)
    {
        return document->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    static void AddMarker(const WaveDocumentPtr& document, hbe::MarkerType type, const std::u16string& name,
                          int64_t start, int64_t length)
    {
        document->GetMarkerContainer()->AddMarkers({new hbe::Marker(type, name, start, length)});
    }
    static boost::intrusive_ptr<hbe::XmpMetadata> Xmp(const WaveDocumentPtr& document)
    {
        return document->GetAsset()->GetMetadata()->GetXmpMetadata();
    }
    static void Idle() { ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); })); }

    /// Burns on the recorder and returns the one image it was given.
    static std::shared_ptr<const hbe::CDDiscImage> BurnOnce(const WaveDocumentPtr& document)
    {
        boost::intrusive_ptr<ImageRecorder> recorder(new ImageRecorder);
        document->BurnAudioToCD(recorder);
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        const auto images = recorder->Images();
        EXPECT_EQ(images.size(), 1u);
        return images.empty() ? nullptr : images.front();
    }

    static std::vector<int64_t> TrackLengths(const hbe::CDDiscImage& image)
    {
        std::vector<int64_t> lengths;
        for (const auto& track : image.tracks)
            lengths.push_back(track.length);
        return lengths;
    }

    std::vector<WaveDocumentPtr> documents_;
};

// --- what can be burned

TEST_F(WaveDocumentAudioCD, BurnableFromFourSecondsOfDiscAudio)
{
    struct Case {
        int rate;
        int64_t frames;
        bool burnable;
    };
    const Case cases[] = {
        {48000, 201600, true},            // 4.2 s: 185,220 at 44.1 kHz
        {48000, 168000, false},           // 3.5 s
        {44100, 176400, true},            // exactly 4 s
        {44100, 176400 - kFrame, false},  // one frame less
        {22050, 88200, true},             // 4 s at half the rate
    };
    for (const Case& c : cases) {
        const WaveDocumentPtr document = Make(c.rate);
        AppendSilence(*Sequence(document), c.frames);
        EXPECT_EQ(document->CanBurnAudioToCD(), c.burnable) << c.rate << " " << c.frames;
    }
    // The 4.2 s at 48 kHz become one track of 185,220 samples once converted.
    const WaveDocumentPtr converted = Make(48000);
    AppendSilence(*Sequence(converted), 201600);
    const auto image = BurnOnce(converted);
    ASSERT_TRUE(image);
    EXPECT_EQ(TrackLengths(*image), std::vector<int64_t>{185220});

    const WaveDocumentPtr empty = Make(44100);
    EXPECT_FALSE(empty->CanBurnAudioToCD());
    int64_t total = -1;
    EXPECT_EQ(empty->GetValidCDTrackMarkerCount(total), 0);
    EXPECT_EQ(total, -1) << "an unburnable document leaves the total alone";
}

TEST_F(WaveDocumentAudioCD, CDTrackRangesOfFourSecondsBecomeTracks)
{
    const WaveDocumentPtr document = MakeDiscFormat();
    AppendSilence(*Sequence(document), kMinute);
    AddMarker(document, hbe::kMarkerType_Track, u"Exact", 44100, 176400);                     // a track
    AddMarker(document, hbe::kMarkerType_Track, u"Short", 300000, 176400 - kFrame);           // one frame short
    AddMarker(document, hbe::kMarkerType_Track, u"Point", 600000, 0);                         // a point
    AddMarker(document, hbe::kMarkerType_Cue, u"Cue", 700000, 300000);                        // another type
    AddMarker(document, hbe::kMarkerType_Track, u"Rounded", 1000000 + 10, 176400 + 200);      // to whole frames
    int64_t total = 0;
    EXPECT_EQ(document->GetValidCDTrackMarkerCount(total), 2);
    EXPECT_EQ(total, 176400 + 176400);

    const auto image = BurnOnce(document);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->tracks.size(), 2u);
    EXPECT_EQ(image->tracks[0].text[hbe::kCDTextID_Title], u"Exact");
    EXPECT_EQ(image->tracks[1].text[hbe::kCDTextID_Title], u"Rounded");
    EXPECT_EQ(TrackLengths(*image), (std::vector<int64_t>{176400, 176400}));
}

TEST_F(WaveDocumentAudioCD, MarkerLengthsAtAnotherRateAreScaledThenQuantized)
{
    const WaveDocumentPtr document = Make(48000);
    AppendSilence(*Sequence(document), 20 * 48000);
    AddMarker(document, hbe::kMarkerType_Track, u"Four", 0, 192000);              // 176,400
    AddMarker(document, hbe::kMarkerType_Track, u"Under", 400000, 191000);        // 175,481: 298 frames
    AddMarker(document, hbe::kMarkerType_Track, u"Five", 600000, 240000);         // 220,500
    int64_t total = 0;
    EXPECT_EQ(document->GetValidCDTrackMarkerCount(total), 2);
    EXPECT_EQ(total, 176400 + 220500);
}

TEST_F(WaveDocumentAudioCD, MarkerTracksStopAtSeventyEightMinutes)
{
    const WaveDocumentPtr document = MakeDiscFormat();
    AppendSilence(*Sequence(document), 90 * kMinute);
    // Twenty tracks of four minutes: the twentieth would pass 78 minutes, and the short one
    // after it, which would fit, is left out too.
    for (int i = 0; i < 20; ++i)
        AddMarker(document, hbe::kMarkerType_Track, u"Song", int64_t(i) * 4 * kMinute, 4 * kMinute);
    AddMarker(document, hbe::kMarkerType_Track, u"Short", 81 * kMinute, 176400);
    int64_t total = 0;
    EXPECT_EQ(document->GetValidCDTrackMarkerCount(total), 21) << "the count knows no limit";
    EXPECT_EQ(total, 80 * kMinute + 176400);

    const auto image = BurnOnce(document);
    ASSERT_TRUE(image);
    EXPECT_EQ(TrackLengths(*image), std::vector<int64_t>(19, 4 * kMinute));
}

TEST_F(WaveDocumentAudioCD, WithoutMarkerTracksTheWholeFileIsOneTrackOfAtMostTheDiscsLength)
{
    struct Case {
        int64_t frames;
        int64_t track;
    };
    const Case cases[] = {
        {90 * kMinute, 211150800},            // cut to 79:48
        {5 * 44100 + 100, 5 * 44100 + kFrame}, // whole frames, the last one padded
        {5 * 44100 + 1, 5 * 44100 + kFrame},   // a frame for the one sample over
        {5 * 44100, 5 * 44100},                // whole frames already
        {176400 - 293, 176400},                // under four seconds by less than half a frame
    };
    for (const Case& c : cases) {
        const WaveDocumentPtr document = MakeDiscFormat();
        AppendSilence(*Sequence(document), c.frames);
        AddMarker(document, hbe::kMarkerType_Track, u"Short", 0, 44100);
        const auto image = BurnOnce(document);
        ASSERT_TRUE(image);
        EXPECT_EQ(TrackLengths(*image), std::vector<int64_t>{c.track}) << c.frames;
    }
}

TEST_F(WaveDocumentAudioCD, DiscTextComesFromTheDocument)
{
    struct Case {
        std::u16string title, artist, genre, sequenceName;
        std::u16string discTitle, trackTitle;
    };
    const Case cases[] = {
        {u"Live", u"", u"", u"Take", u"Live", u"Live"},
        {u"", u"", u"", u"Take", u"Take", u"Take"},          // the sequence's name stands in
        {u"", u"", u"", u"", u"Audio CD", u""},               // nothing to name it by
        {u"", u"Band", u"", u"", u"Audio CD", u""},           // an artist alone
        {u"", u"", u"Jazz", u"", u"Audio CD", u""},           // a genre alone
    };
    for (const Case& c : cases) {
        const WaveDocumentPtr document = MakeDiscFormat();
        AppendSilence(*Sequence(document), 5 * 44100);
        Sequence(document)->SetName(c.sequenceName);
        if (!c.title.empty())
            ASSERT_TRUE(Xmp(document)->SetAudioTitle(c.title));
        if (!c.artist.empty())
            ASSERT_TRUE(Xmp(document)->SetArtist(c.artist));
        if (!c.genre.empty())
            ASSERT_TRUE(Xmp(document)->SetGenre(c.genre));
        const auto image = BurnOnce(document);
        ASSERT_TRUE(image);
        const std::string row = zvcore::UTF16to8(c.title + u"/" + c.artist + u"/" + c.genre + u"/" + c.sequenceName);
        EXPECT_EQ(image->text[hbe::kCDTextID_Title], c.discTitle) << row;
        EXPECT_EQ(image->text[hbe::kCDTextID_Artist], c.artist) << row;
        EXPECT_EQ(image->text[hbe::kCDTextID_Genre], c.genre) << row;
        ASSERT_EQ(image->tracks.size(), 1u);
        EXPECT_EQ(image->tracks[0].text[hbe::kCDTextID_Title], c.trackTitle) << row;
    }
}

TEST_F(WaveDocumentAudioCD, NothingBurnsUnlessDocumentAndDriveAreReady)
{
    const WaveDocumentPtr tooShort = MakeDiscFormat();
    AppendSilence(*Sequence(tooShort), 44100);
    const WaveDocumentPtr fine = MakeDiscFormat();
    AppendSilence(*Sequence(fine), 5 * 44100);
    boost::intrusive_ptr<ImageRecorder> recorder(new ImageRecorder);
    tooShort->BurnAudioToCD(recorder);
    recorder->Reset();
    fine->BurnAudioToCD(recorder);
    fine->BurnAudioToCD(nullptr);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(fine->IsBusy());
    Idle();
    EXPECT_TRUE(recorder->Images().empty());
    EXPECT_FALSE(recorder->IsLocked());
}

// --- the image on the stand-in drive

/// The image writer with a medium that cannot be written: every copy fails as it begins.
class FailingImageWriter : public hbe::ImageWritableCDDevice {
public:
    using ImageWritableCDDevice::ImageWritableCDDevice;
    std::unique_ptr<WriteSession> BeginWrite(std::shared_ptr<const hbe::CDDiscImage>, zvcore::UTF16String* errorText) override
    {
        *errorText = u"the medium cannot be written";
        return nullptr;
    }
};

/// A drive whose copies wait at their start until the test lets them go on, so that what the
/// test reads while the burn is under way does not depend on how fast the worker gets there.
template <class Drive>
class HeldAtStart : public Drive {
public:
    using Drive::Drive;
    std::unique_ptr<hbe::WritableCDDevice::WriteSession> BeginWrite(std::shared_ptr<const hbe::CDDiscImage> image,
                                                                    zvcore::UTF16String* errorText) override
    {
        {
            std::unique_lock lock(mutex_);
            opened_.wait(lock, [this] { return open_; });
        }
        return Drive::BeginWrite(std::move(image), errorText);
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class WaveDocumentAudioCDImage : public WaveDocumentAudioCD {
protected:
    std::string Drive() const { return (folder_ / "drive").string(); }

    static std::string ReadText(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct Wav {
        SF_INFO info{};
        std::vector<int16_t> samples; ///< interleaved
    };
    static Wav ReadWav(const fs::path& path)
    {
        Wav wav;
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
        if (!file)
            return wav;
        wav.samples.resize(size_t(wav.info.frames * wav.info.channels));
        sf_readf_short(file, wav.samples.data(), wav.info.frames);
        sf_close(file);
        return wav;
    }
};

TEST_F(WaveDocumentAudioCDImage, DiscAudioIsWrittenSampleExactWithItsTableOfContents)
{
    const WaveDocumentPtr document = MakeDiscFormat();
    constexpr int64_t frames = 10 * 44100 + 123;
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(frames)));
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)] = float(Material(c, i)) / 32768.0f;
    AppendPlanes(*Sequence(document), planes);
    AddMarker(document, hbe::kMarkerType_Track, u"One", 0, 5 * 44100);
    AddMarker(document, hbe::kMarkerType_Track, u"Two \"B\"", 5 * 44100, 5 * 44100 + 123);
    ASSERT_TRUE(Xmp(document)->SetAudioTitle(u"Album"));
    ASSERT_TRUE(Xmp(document)->SetArtist(u"Band"));

    boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(Drive()));
    document->BurnAudioToCD(drive);
    EXPECT_TRUE(app::DocumentUtils::IsBurningAudio());
    EXPECT_TRUE(drive->IsLocked());
    Idle();
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked(Drive()));
    EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_Info) << "the success message";
    EXPECT_FALSE(document->IsAlertOKCancel());

    const auto copies = drive->GetCopyFolders();
    ASSERT_EQ(copies.size(), 1u);
    const std::string toc = ReadText(fs::path(copies[0]) / hbe::ImageWritableCDDevice::kTableOfContentsName);
    EXPECT_NE(toc.find("STATUS finished"), std::string::npos) << toc;
    EXPECT_NE(toc.find("DISC TITLE \"Album\""), std::string::npos) << toc;
    EXPECT_NE(toc.find("DISC ARTIST \"Band\""), std::string::npos) << toc;
    EXPECT_NE(toc.find("TRACK 1 FILE \"Track 01.wav\" START 0 LENGTH 375"), std::string::npos) << toc;
    EXPECT_NE(toc.find("TRACK 2 TITLE \"Two \\\"B\\\"\""), std::string::npos) << toc;

    // The second track is cut to whole frames (123 samples round away); both are the document's
    // samples exactly.
    const int64_t starts[] = {0, 5 * 44100};
    for (int t = 0; t < 2; ++t) {
        const Wav wav = ReadWav(fs::path(copies[0]) / (t == 0 ? "Track 01.wav" : "Track 02.wav"));
        ASSERT_EQ(wav.info.channels, 2);
        ASSERT_EQ(wav.info.samplerate, 44100);
        ASSERT_EQ(wav.info.frames, 5 * 44100) << t;
        for (int64_t i = 0; i < wav.info.frames; ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(wav.samples[size_t(i * 2 + c)], Material(c, starts[t] + i)) << t << " " << i << " " << c;
    }
}

// A whole file of no whole number of frames loses none of its samples: its last frame is padded
// with silence.
TEST_F(WaveDocumentAudioCDImage, AWholeFileIsBurnedToItsLastSampleAndPadded)
{
    const WaveDocumentPtr document = MakeDiscFormat();
    constexpr int64_t frames = 5 * 44100 + 293; // 293 samples past a frame's end: the most rounding cut
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(frames)));
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)] = float(Material(c, i)) / 32768.0f;
    AppendPlanes(*Sequence(document), planes);

    boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(Drive()));
    document->BurnAudioToCD(drive);
    Idle();
    const auto copies = drive->GetCopyFolders();
    ASSERT_EQ(copies.size(), 1u);
    const std::string toc = ReadText(fs::path(copies[0]) / hbe::ImageWritableCDDevice::kTableOfContentsName);
    EXPECT_NE(toc.find("TRACK 1 FILE \"Track 01.wav\" START 0 LENGTH 376"), std::string::npos) << toc;
    const Wav wav = ReadWav(fs::path(copies[0]) / "Track 01.wav");
    ASSERT_EQ(wav.info.frames, 376 * kFrame);
    for (int64_t i = 0; i < wav.info.frames; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(wav.samples[size_t(i * 2 + c)], i < frames ? Material(c, i) : 0) << i << " " << c;
}

TEST_F(WaveDocumentAudioCDImage, OtherAudioIsConvertedToTheDiscFormatFirst)
{
    const WaveDocumentPtr document = Make(48000);
    constexpr int64_t frames = 5 * 48000;
    constexpr double kTone = 440.0;
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(frames)));
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < frames; ++i)
            planes[size_t(c)][size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * kTone * double(i) / 48000.0 + c));
    AppendPlanes(*Sequence(document), planes);

    boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(Drive()));
    document->BurnAudioToCD(drive);
    EXPECT_TRUE(app::DocumentUtils::IsBurningAudio()) << "counted while converting";
    Idle();
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked(Drive()));
    // The source stays as it was.
    EXPECT_EQ(Sequence(document)->GetSampleRate(), 48000);

    const auto copies = drive->GetCopyFolders();
    ASSERT_EQ(copies.size(), 1u);
    const Wav wav = ReadWav(fs::path(copies[0]) / "Track 01.wav");
    ASSERT_EQ(wav.info.frames, 5 * 44100);
    // Away from the edges the tone is there at the disc's rate, within the resampler's and the
    // 16-bit rounding's error.
    double worst = 0;
    for (int64_t i = 4410; i < wav.info.frames - 4410; ++i)
        for (int c = 0; c < 2; ++c) {
            const double expected = 0.5 * std::sin(2.0 * M_PI * kTone * double(i) / 44100.0 + c);
            worst = std::max(worst, std::abs(double(wav.samples[size_t(i * 2 + c)]) / 32768.0 - expected));
        }
    EXPECT_LT(worst, 2e-3);
}

TEST_F(WaveDocumentAudioCDImage, CopiesPromptForBlankMediaUntilCancel)
{
    const WaveDocumentPtr document = MakeDiscFormat();
    AppendSilence(*Sequence(document), 5 * 44100);
    boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive(new hbe::ImageWritableCDDevice(Drive()));
    drive->SetNumberOfCopies(3);
    document->BurnAudioToCD(drive);
    Idle();

    EXPECT_EQ(document->GetAlertMessage(), app::Document::GetNextMediaMessage(3, 2));
    EXPECT_NE(zvcore::UTF16to8(document->GetAlertMessage()).find("1 of 3"), std::string::npos);
    EXPECT_TRUE(document->IsAlertOKCancel());
    EXPECT_EQ(document->GetBusyType(), app::Document::kBusyType_Alert);
    EXPECT_EQ(drive->GetDeviceState(), hbe::kDeviceState_NoMedia) << "the written disc is out";
    EXPECT_TRUE(app::DocumentUtils::IsBurningAudio()) << "the burn waits for media";

    // OK without a blank medium: the prompt comes back.
    document->ClearAlert(false);
    Idle();
    EXPECT_EQ(document->GetAlertMessage(), app::Document::GetNextMediaMessage(3, 2));
    EXPECT_EQ(drive->GetCopyFolders().size(), 1u);

    drive->InsertBlankMedia();
    document->ClearAlert(false);
    Idle();
    EXPECT_EQ(drive->GetCopyFolders().size(), 2u);
    EXPECT_NE(zvcore::UTF16to8(document->GetAlertMessage()).find("2 of 3"), std::string::npos);

    // Cancel skips the third copy and ends the burn.
    drive->InsertBlankMedia();
    document->ClearAlert(true);
    Idle();
    EXPECT_EQ(document->GetAlertType(), app::Document::kAlertType_None);
    EXPECT_EQ(drive->GetCopyFolders().size(), 2u);
    EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
    EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked(Drive()));
}

TEST_F(WaveDocumentAudioCDImage, EveryWayABurnEndsFreesTheCountAndTheDrive)
{
    enum class End { kConversionCancelled, kCopyFailed, kClosedWhileWriting, kClosedAtThePrompt, kBothCopies };
    struct Case {
        End end;
        bool convert;
        /// Copies begun on the drive; -1 when it depends on how far the copy got.
        int copyFolders;
    };
    const Case cases[] = {
        {End::kConversionCancelled, true, 0},
        {End::kCopyFailed, false, 0},
        {End::kClosedWhileWriting, false, -1},
        {End::kClosedAtThePrompt, false, 1},
        {End::kBothCopies, true, 2},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        const std::string folder = Drive() + std::to_string(row++);
        const WaveDocumentPtr document = c.convert ? Make(48000) : MakeDiscFormat();
        AppendSilence(*Sequence(document), 5 * Sequence(document)->GetSampleRate());
        HeldAtStart<FailingImageWriter>* failing = nullptr;
        HeldAtStart<hbe::ImageWritableCDDevice>* writing = nullptr;
        boost::intrusive_ptr<hbe::ImageWritableCDDevice> drive;
        if (c.end == End::kCopyFailed)
            drive = failing = new HeldAtStart<FailingImageWriter>(folder);
        else
            drive = writing = new HeldAtStart<hbe::ImageWritableCDDevice>(folder);
        // Let go however the row ends, so that a held copy never outlives a failed check; once let
        // go the drive is forgotten here, as the row drops it before the end.
        struct LetGo {
            HeldAtStart<FailingImageWriter>*& failing;
            HeldAtStart<hbe::ImageWritableCDDevice>*& writing;
            void operator()() const
            {
                if (failing)
                    failing->Open();
                if (writing)
                    writing->Open();
                failing = nullptr;
                writing = nullptr;
            }
            ~LetGo() { (*this)(); }
        } letGo{failing, writing};
        drive->SetNumberOfCopies(2);
        document->BurnAudioToCD(drive);
        ASSERT_TRUE(app::DocumentUtils::IsBurningAudio());
        ASSERT_TRUE(drive->IsLocked());
        letGo();
        switch (c.end) {
        case End::kConversionCancelled:
            document->CancelBusy();
            break;
        case End::kCopyFailed:
            break;
        case End::kClosedWhileWriting:
            document->SetDocumentReadyForClose();
            break;
        case End::kClosedAtThePrompt:
            Idle();
            ASSERT_TRUE(document->IsAlertOKCancel());
            document->SetDocumentReadyForClose();
            break;
        case End::kBothCopies:
            Idle();
            drive->InsertBlankMedia();
            document->ClearAlert(false);
            break;
        }
        Idle();
        EXPECT_FALSE(app::DocumentUtils::IsBurningAudio());
        if (c.copyFolders >= 0)
            EXPECT_EQ(drive->GetCopyFolders().size(), size_t(c.copyFolders));
        // Every burn operation lets go of the lock as it ends; a burn that never got to one leaves
        // the lock with the drive, which the document has dropped: it goes with the last reference.
        if (c.end != End::kConversionCancelled)
            EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked(folder));
        drive.reset();
        EXPECT_FALSE(hbe::ImageWritableCDDevice::IsDriveLocked(folder));
    }
}

// --- extraction

/// A disc of fake tracks at the disc's rate, `frames[t]` frames each; a track can be held at a
/// frame until the test lets it go on, and a hook sees each packet.
class FakeDisc : public hbe::CDDevice {
public:
    struct Reader : fakemedia::FakeReader {
        using FakeReader::FakeReader;
        hbe::AudioFormat GetAudioFormat() const override { return hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100); }
    };

    explicit FakeDisc(const std::vector<int64_t>& frames) : CDDevice(u"Fake")
    {
        for (const int64_t n : frames)
            readers_.push_back(new Reader(2, n));
    }
    hbe::DeviceState GetDeviceState() const override { return hbe::kDeviceState_AudioDisc; }
    int GetTrackCount() const override { return int(readers_.size()); }
    boost::intrusive_ptr<hbe::MediaReader> OpenTrack(unsigned index, zvcore::UTF16String* errorText) const override
    {
        if (index >= readers_.size()) {
            *errorText = u"no such track";
            return nullptr;
        }
        return readers_[index];
    }
    Reader& Track(unsigned index) { return *readers_[index]; }

    /// Holds the read of track `index` before its packet at `frame` until LetGo. The wait is
    /// bounded, so that a failed test ends instead of hanging.
    void HoldAt(unsigned index, int64_t frame)
    {
        readers_[index]->beforePacket = [hold = hold_, frame](int64_t position) {
            if (position != frame)
                return;
            hold->held = true;
            hold->gate.PassThrough(20000);
        };
    }
    bool IsHeld() const { return hold_->held; }
    void LetGo() { hold_->gate.Open(); }

    /// Lets a held read go on however the test ends.
    struct LetGoAtEnd {
        FakeDisc& disc;
        ~LetGoAtEnd() { disc.LetGo(); }
    };

private:
    struct Hold {
        zvcore::threads::Gate gate;
        std::atomic<bool> held{false};
    };

    std::vector<boost::intrusive_ptr<Reader>> readers_;
    // Shared with the readers' hooks: a worker may still be in one when the disc goes.
    std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();
};

class WaveDocumentCDExtraction : public WaveDocumentAudioCD {
protected:
    void SetUp() override
    {
        WaveDocumentAudioCD::SetUp();
        document_ = Make(44100);
        started_ = document_->GetAsset()->GetProcessingStartedSignal().connect(
            [this](boost::intrusive_ptr<hbe::AsyncOperation> job, bool) {
                if (auto* extraction = dynamic_cast<hbe::ExtractFromCDOperation*>(job.get())) {
                    std::lock_guard lock(mutex_);
                    jobs_.push_back(extraction);
                }
            });
    }
    void TearDown() override
    {
        started_.disconnect();
        jobs_.clear();
        WaveDocumentAudioCD::TearDown();
    }

    /// A 44.1 kHz stereo 16-bit file of `frames` frames of material.
    std::string TrackFile(const std::string& name, int64_t frames)
    {
        return Write(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, frames);
    }

    std::vector<boost::intrusive_ptr<hbe::ExtractFromCDOperation>> Jobs()
    {
        std::lock_guard lock(mutex_);
        return jobs_;
    }
    std::vector<std::u16string> Progress()
    {
        std::vector<std::u16string> texts;
        for (const auto& job : Jobs())
            texts.push_back(job->GetProgressDescription());
        return texts;
    }
    std::vector<unsigned> TracksRead()
    {
        std::vector<unsigned> tracks;
        for (const auto& job : Jobs())
            tracks.push_back(job->GetTrackIndex());
        return tracks;
    }
    /// The markers: (name, type, start, length) in start order.
    std::vector<std::tuple<std::u16string, int, int64_t, int64_t>> Markers()
    {
        std::vector<std::tuple<std::u16string, int, int64_t, int64_t>> markers;
        for (const auto& marker : document_->GetMarkerContainer()->GetAllMarkers())
            markers.emplace_back(marker->GetName(), int(marker->GetMarkerType()), marker->GetStart(), marker->GetLength());
        return markers;
    }

    WaveDocumentPtr document_;
    boost::signals2::scoped_connection started_;
    std::mutex mutex_;
    std::vector<boost::intrusive_ptr<hbe::ExtractFromCDOperation>> jobs_;
};

TEST_F(WaveDocumentCDExtraction, ListedTracksAreAppendedInDiscOrderWithTheirMarkers)
{
    std::vector<std::string> files;
    for (int t = 0; t < 6; ++t)
        files.push_back(TrackFile("track" + std::to_string(t) + ".wav", 1000 * (t + 1)));
    boost::intrusive_ptr<hbe::FileTrackCDDevice> disc(new hbe::FileTrackCDDevice(u"Disc", files));
    document_->ExtractAudioFromCD(disc, {{5, u"Coda"}, {0, u"Intro"}, {2, u"Middle"}});
    EXPECT_TRUE(app::WaveDocument::IsExtractingAudioFromCD());
    Idle();
    EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());

    EXPECT_EQ(TracksRead(), (std::vector<unsigned>{0, 2, 5}));
    EXPECT_EQ(Progress(), (std::vector<std::u16string>{u"Extracting Audio from CD Track 1...",
                                                        u"Extracting Audio from CD Track 3...",
                                                        u"Extracting Audio from CD Track 6..."}));
    EXPECT_EQ(Markers(), (std::vector<std::tuple<std::u16string, int, int64_t, int64_t>>{
                             {u"Intro", 2, 0, 1000}, {u"Middle", 2, 1000, 3000}, {u"Coda", 2, 4000, 6000}}));
    const auto sequence = Sequence(document_);
    ASSERT_EQ(sequence->GetDuration(), 10000);
    // Each track's samples at its place.
    const std::vector<float> got = wavetest::Samples(*sequence, 1);
    const std::pair<int, int64_t> placed[] = {{0, 0}, {2, 1000}, {5, 4000}};
    for (const auto& [track, start] : placed) {
        const std::vector<float> file = wavetest::FileSamples(files[size_t(track)], 1);
        ASSERT_EQ(file.size(), size_t(1000 * (track + 1)));
        EXPECT_EQ(std::vector<float>(got.begin() + start, got.begin() + start + int64_t(file.size())), file) << track;
    }
    EXPECT_EQ((*document_->GetUndoer()->begin())->GetActionString(), u"Extract Audio from CD");
}

TEST_F(WaveDocumentCDExtraction, TracksJoinADocumentOfAnotherFormatConvertedFirst)
{
    // 44.1 kHz stereo into 48 kHz mono: 44100 frames become 48000, the marker spans them.
    const WaveDocumentPtr document = Make(48000, 1);
    const std::vector<std::string> files{TrackFile("one.wav", 44100), TrackFile("two.wav", 22050)};
    boost::intrusive_ptr<hbe::FileTrackCDDevice> disc(new hbe::FileTrackCDDevice(u"Disc", files));
    document->ExtractAudioFromCD(disc, {{0, u"One"}, {1, u"Two"}});
    EXPECT_TRUE(app::WaveDocument::IsExtractingAudioFromCD());
    Idle();
    EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());
    EXPECT_EQ(Sequence(document)->GetDuration(), 72000);
    std::vector<std::tuple<int64_t, int64_t>> markers;
    for (const auto& marker : document->GetMarkerContainer()->GetAllMarkers())
        markers.emplace_back(marker->GetStart(), marker->GetLength());
    EXPECT_EQ(markers, (std::vector<std::tuple<int64_t, int64_t>>{{0, 48000}, {48000, 24000}}));

    // The single-track form converts as well.
    const WaveDocumentPtr single = Make(48000);
    single->ExtractAudioFromCD(disc, 1u);
    Idle();
    EXPECT_EQ(Sequence(single)->GetDuration(), 24000);
}

TEST_F(WaveDocumentCDExtraction, ACancelledTrackIsKeptAndMarkedAndEndsTheRequest)
{
    boost::intrusive_ptr<FakeDisc> disc(new FakeDisc({3000, 100000, 3000}));
    // The second track is cancelled while it is held before its fourth packet: it stops after it.
    // Its job is listed on the asset only once queued, so the worker may be reading before the
    // test can see the job: the read waits for the cancel.
    disc->HoldAt(1, 3000);
    const FakeDisc::LetGoAtEnd letGo{*disc};
    document_->ExtractAudioFromCD(disc, {{0, u"A"}, {1, u"B"}, {2, u"C"}});
    ASSERT_TRUE(assettest::PumpUntil([&] { return disc->IsHeld() && TracksRead().size() == 2; }));
    Jobs().back()->Cancel();
    disc->LetGo();
    // Waits for the request to be over, not only for the queue: the cancelled track's end is
    // delivered, appended and its marker added before the chain lets go of the drive.
    ASSERT_TRUE(assettest::PumpUntil([&] {
        return !app::WaveDocument::IsExtractingAudioFromCD() && hbe::AsyncQueueManager::IsIdle() && Markers().size() == 2;
    }));
    EXPECT_EQ(TracksRead(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(Markers(), (std::vector<std::tuple<std::u16string, int, int64_t, int64_t>>{{u"A", 2, 0, 3000},
                                                                                          {u"B", 2, 3000, 4000}}));
    EXPECT_EQ(Sequence(document_)->GetDuration(), 7000);
    EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());

    // The request is over: a track of it can no longer be started.
    document_->ExtractTrack(2);
    Idle();
    EXPECT_EQ(Jobs().size(), 2u);
}

TEST_F(WaveDocumentCDExtraction, AnEmptyOrFailedTrackStopsTheChain)
{
    const std::vector<std::string> emptyFirst{TrackFile("empty.wav", 0), TrackFile("one.wav", 1000)};
    const std::vector<std::string> missingFirst{(folder_ / "missing.wav").string(), TrackFile("two.wav", 1000)};
    for (const auto& files : {emptyFirst, missingFirst}) {
        jobs_.clear();
        boost::intrusive_ptr<hbe::FileTrackCDDevice> disc(new hbe::FileTrackCDDevice(u"Disc", files));
        document_->ExtractAudioFromCD(disc, {{0, u"A"}, {1, u"B"}});
        Idle();
        EXPECT_EQ(TracksRead(), std::vector<unsigned>{0});
        EXPECT_EQ(Sequence(document_)->GetDuration(), 0);
        EXPECT_TRUE(Markers().empty());
        EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());
        document_->ClearAlert(false);
    }
}

TEST_F(WaveDocumentCDExtraction, ClosingTheDocumentMidReadEndsTheCount)
{
    boost::intrusive_ptr<FakeDisc> disc(new FakeDisc({100000, 1000}));
    // Held mid-track until the close begins (a close may wait for the read to stop).
    disc->HoldAt(0, 2000);
    const FakeDisc::LetGoAtEnd letGo{*disc};
    document_->ExtractAudioFromCD(disc, {{0, u"A"}, {1, u"B"}});
    ASSERT_TRUE(assettest::PumpUntil([&] { return disc->IsHeld(); }));
    EXPECT_TRUE(app::WaveDocument::IsExtractingAudioFromCD());
    disc->LetGo();
    document_->SetDocumentReadyForClose();
    Idle();
    EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());
    EXPECT_EQ(TracksRead(), std::vector<unsigned>{0});
}

TEST_F(WaveDocumentCDExtraction, TheSingleFormAddsNoMarkerAndAnEmptyMapDoesNothing)
{
    const std::string file = TrackFile("one.wav", 2500);
    boost::intrusive_ptr<hbe::FileTrackCDDevice> disc(new hbe::FileTrackCDDevice(u"Disc", {file, file}));
    const std::u16string first = (*document_->GetUndoer()->begin())->GetActionString();
    ASSERT_NE(first, u"Extract Audio from CD");

    document_->ExtractAudioFromCD(disc, std::map<uint32_t, zvcore::UTF16String>{});
    EXPECT_FALSE(app::WaveDocument::IsExtractingAudioFromCD());
    Idle();
    EXPECT_TRUE(Jobs().empty());
    EXPECT_EQ((*document_->GetUndoer()->begin())->GetActionString(), first) << "not even the history's first entry";

    document_->ExtractAudioFromCD(disc, 1);
    EXPECT_TRUE(app::WaveDocument::IsExtractingAudioFromCD());
    Idle();
    EXPECT_EQ(TracksRead(), std::vector<unsigned>{1});
    EXPECT_EQ(Progress(), std::vector<std::u16string>{u"Extracting Audio from CD Track 2..."});
    EXPECT_EQ(Sequence(document_)->GetDuration(), 2500);
    EXPECT_EQ(wavetest::Samples(*Sequence(document_), 0), wavetest::FileSamples(file, 0));
    EXPECT_TRUE(Markers().empty());
    EXPECT_EQ((*document_->GetUndoer()->begin())->GetActionString(), u"Extract Audio from CD");
}

} // namespace
