/*
 * Tests the way of an audio CD from its layout to the written copy, and the way back from a disc's
 * track to audio. A CDSequence holds tracks cut from sequences; BurnToCDOperation captures it as
 * an image and writes it to a folder through ImageWritableCDDevice, and ExtractFromCDOperation
 * reads a track of a CDDevice into an audio file. Operations run through RunToEnd, which queues
 * them and pumps the main thread until their finished signal has come. Material gives each sample
 * a known 16-bit value, so the files can be compared exactly. Most burn tests also check that the
 * drive's lock is free afterwards, whatever the outcome.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sndfile.h>

#include "FakeMedia.h"
#include "TempFolders.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/BurnToCDOperation.h"
#include "hbe/CDDiscImage.h"
#include "hbe/CDSequence.h"
#include "hbe/ExtractFromCDOperation.h"
#include "hbe/FileTrackCDDevice.h"
#include "hbe/ImageWritableCDDevice.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"

using namespace hbe;
namespace fs = std::filesystem;

namespace {

// Track lengths and pauses are kept in whole frames of this many samples. There are 588 of them,
// 1/75 second at 44,100 Hz, and some tests write the number out.
constexpr int64_t kFrame = CDSequence::kSamplesPerFrame;

/// Sample i of channel c of the 16-bit test material, as the integer a 16-bit file holds; the
/// extremes of the range come up too.
int16_t Material(int c, int64_t i) { return int16_t(((i * 7919 + c * 12345) % 65536) - 32768); }

// The same material as floats. Dividing a 16-bit integer by 32768 is exact in a float, and -32768
// becomes -1.0, so the results can be compared with == later on.
std::vector<float> MaterialPlane(int c, int64_t frames)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        v[size_t(i)] = float(Material(c, i)) / 32768.0f;
    return v;
}

// The defaults give disc audio, 44,100 Hz stereo. Other rates and channel counts serve the tests
// of what a disc refuses or has to have converted.
boost::intrusive_ptr<AudioSourceSequence> MakeAudio(int64_t frames, int rate = 44100, int channels = 2)
{
    auto seq = AudioSourceSequence::CreateEmpty(u"source", AudioFormat::CreateDefaultAudioFormat(channels, rate));
    std::vector<std::vector<float>> planes;
    std::vector<const float*> ptrs;
    for (int c = 0; c < channels; ++c)
        planes.push_back(MaterialPlane(c, frames));
    for (auto& p : planes)
        ptrs.push_back(p.data());
    // With no frames the sequence stays empty but still has its format.
    if (frames > 0)
        seq->AddAudio(CreateAudioSelectionFromBuffers(0, frames, channels, ptrs.data(), rate), false);
    return seq;
}

// Returns false when opening, writing or closing fails. A length of 0 writes a valid file without
// samples, which the extraction tests use as an empty track.
bool WriteMaterialWave(const std::string& path, int64_t frames, int rate = 44100, int channels = 2)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Frame i of channel c goes to i * channels + c: in stereo, the right sample of frame 3 is at
    // index 7.
    std::vector<int16_t> interleaved(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[size_t(i * channels + c)] = Material(c, i);
    const bool ok = sf_writef_short(file, interleaved.data(), frames) == frames;
    // The close stands first in the condition so that it also runs after a short write.
    return sf_close(file) == 0 && ok;
}

struct Wave {
    SF_INFO info{};
    std::vector<int16_t> samples; ///< interleaved
};

// A file that cannot be opened gives a Wave with a zeroed header and no samples, which the
// callers' checks of the length then catch.
Wave ReadWave(const fs::path& path)
{
    Wave w;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!file)
        return w;
    w.samples.resize(size_t(w.info.frames * w.info.channels));
    sf_readf_short(file, w.samples.data(), w.info.frames);
    sf_close(file);
    return w;
}

/// Queues the operation and pumps the main thread until its finished signal has run.
void RunToEnd(const AsyncOperationPtr& op)
{
    // The slot writes to this local through a reference, so the function must not return normally
    // until the signal has run.
    bool finished = false;
    // Connected before the operation is queued, so it cannot finish unnoticed.
    op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(AsyncQueueManager::Queue(op, AsyncQueueManager::kQueue_Normal));
    // Waits by running the main thread's queue, since the finished signal is delivered there;
    // merely blocking this thread would hold it up. The limit of 60 seconds turns a hang into a
    // failure.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(60)));
}

std::string Text(const zvcore::UTF16String& s) { return zvcore::UTF16to8(s); }

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

/// An image writer whose copies call back after each track is written, and can be made to fail a
/// track: what a burn does between tracks shows without any timing.
class SteppedImageWriter : public ImageWritableCDDevice {
public:
    using ImageWritableCDDevice::ImageWritableCDDevice;

    // Called after a track has been written successfully, from inside the burn and before the next
    // track begins. A cancel made here therefore falls exactly between two tracks.
    std::function<void(size_t)> afterTrack;
    // Index of the track to fail, counted from 0; -1 matches no track.
    int failTrack = -1;
    std::vector<bool> closes; ///< the finished flag of every Close

    // Wraps the real session, so the files are written as usual and this class only watches or
    // interrupts.
    std::unique_ptr<WriteSession> BeginWrite(std::shared_ptr<const CDDiscImage> image,
                                             zvcore::UTF16String* errorText) override
    {
        auto inner = ImageWritableCDDevice::BeginWrite(std::move(image), errorText);
        // A refused write passes through unchanged, with the reason the base class gave.
        if (!inner)
            return nullptr;
        return std::make_unique<Stepped>(*this, std::move(inner));
    }

private:
    // Holds a plain reference to the device for its hooks and its list, so the device must outlive
    // the session.
    struct Stepped : WriteSession {
        Stepped(SteppedImageWriter& d, std::unique_ptr<WriteSession> s) : device(d), inner(std::move(s)) {}
        bool WriteTrack(size_t index, const std::function<void(int64_t)>& progress,
                        zvcore::UTF16String* errorText) override
        {
            // The failing track does not reach the real session, so no file is made for it. Tracks
            // before it are already on the disc.
            if (int(index) == device.failTrack) {
                *errorText = u"the laser failed";
                return false;
            }
            const bool ok = inner->WriteTrack(index, progress, errorText);
            if (ok && device.afterTrack)
                device.afterTrack(index);
            return ok;
        }
        bool Close(bool finished, zvcore::UTF16String* errorText) override
        {
            // Recorded before the real close, so the list shows what the burn asked for even if
            // closing fails.
            device.closes.push_back(finished);
            return inner->Close(finished, errorText);
        }
        SteppedImageWriter& device;
        std::unique_ptr<WriteSession> inner;
    };
};

// GoogleTest makes a new fixture for each test, so each has its own temporary folder and the
// copies of one test are not seen by the next.
class CDTest : public ::testing::Test {
protected:
    // Must precede any operation: its signals are delivered on the registered main thread, which
    // is the one RunToEnd pumps.
    void SetUp() override { zvcore::threads::RegisterMainThread(); }

    // Only a name inside the temporary folder. Nothing is created here; the drive makes the folder
    // itself when it needs it.
    std::string DriveFolder() const { return (dir_ / "drive").string(); }
    hvtest::TempDir dir_;
};

// --- the layout

TEST_F(CDTest, LayoutIsDiscAudioWhateverItsTracksHold)
{
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u"My Disc"));
    EXPECT_EQ(layout->GetName(), u"My Disc");
    // No track has been added, so all of this comes from the layout itself and not from any source
    // audio.
    const AudioFormat format = layout->GetAudioFormat();
    EXPECT_EQ(format.GetSampleRate(), 44100);
    EXPECT_EQ(format.GetChannelLayout(), zvmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(format.GetSampleType(), pliox::kAudioSampleType_16Bit);
    EXPECT_EQ(layout->GetChannelCount(), 2);
    EXPECT_EQ(layout->GetSampleRate(), 44100);
    EXPECT_EQ(layout->GetDuration(), 0);
}

TEST_F(CDTest, AppendCDTrackRefusesWhatNoDiscHolds)
{
    auto audio = MakeAudio(1000);
    struct Case {
        const char* what;
        boost::intrusive_ptr<AudioSourceSequence> audio;
        int64_t start, length;
    };
    // Each entry breaks one condition and keeps the others valid. A start of 1001 is past the 1000
    // samples, while a start of exactly 1000 is accepted in the next test. The largest 64-bit
    // length would overflow when rounded up to a frame.
    const Case cases[] = {
        {"no audio", nullptr, 0, 588},
        {"48 kHz", MakeAudio(1000, 48000), 0, 588},
        {"mono", MakeAudio(1000, 44100, 1), 0, 588},
        {"six channels", MakeAudio(1000, 44100, 6), 0, 588},
        {"negative start", audio, -1, 588},
        {"start past the end", audio, 1001, 588},
        {"no length", audio, 0, 0},
        {"negative length", audio, 0, -588},
        {"a length that would wrap", audio, 0, std::numeric_limits<int64_t>::max()},
    };
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    for (const Case& c : cases)
        EXPECT_FALSE(layout->AppendCDTrack(c.audio, c.start, c.length)) << c.what;
    // All refusals were tried on the same layout, so one wrongly taken track would show here.
    EXPECT_EQ(layout->GetCDTrackCount(), 0);
    EXPECT_EQ(layout->GetDuration(), 0);
}

TEST_F(CDTest, AppendCDTrackTakesWholeFramesAndReportsTheInsert)
{
    auto audio = MakeAudio(1000);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    std::vector<std::tuple<int64_t, int64_t, int64_t>> changes;
    layout->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence>, int64_t s, int64_t r, int64_t i) { changes.emplace_back(s, r, i); });

    auto first = layout->AppendCDTrack(audio, 0, 588);
    // Past the audio's end, and a length between frames: padded with silence to two frames.
    auto second = layout->AppendCDTrack(audio, 500, 1000);
    // At the very end: a track of silence.
    auto third = layout->AppendCDTrack(audio, 1000, 1);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(second->GetStart(), 500);
    // 1000 samples are more than one frame of 588, so the length becomes 1176. The source has only
    // 500 samples left from this start; the others are silence.
    EXPECT_EQ(second->GetLength(), 2 * kFrame);
    // A length of one sample still takes up a whole frame.
    EXPECT_EQ(third->GetLength(), kFrame);
    EXPECT_EQ(second->GetSourceAudio(), audio);
    EXPECT_EQ(layout->GetCDTrackCount(), 3);
    EXPECT_EQ(layout->GetCDTrackVector()[1], second);
    // One, two and one frame: 2352 samples in all.
    EXPECT_EQ(layout->GetDuration(), 4 * kFrame);
    using C = std::tuple<int64_t, int64_t, int64_t>;
    // Each append reports its start, nothing removed and its rounded length. The second starts at
    // 588 and the third at 588 + 1176 = 1764.
    EXPECT_EQ(changes, (std::vector<C>{C{0, 0, kFrame}, C{kFrame, 0, 2 * kFrame}, C{3 * kFrame, 0, kFrame}}));
}

TEST_F(CDTest, TrackAndDiscTextsKeepTheirItems)
{
    auto audio = MakeAudio(588);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    boost::intrusive_ptr<CDSequence> other(new CDSequence(u""));
    auto track = layout->AppendCDTrack(audio, 0, 588);
    // Made by another layout from the same audio: what counts is which layout owns the track, not
    // where its sound comes from.
    auto foreign = other->AppendCDTrack(audio, 0, 588);
    int notified = 0;
    layout->GetTrackChangedSignal().connect([&](boost::intrusive_ptr<CDSequence> s, boost::intrusive_ptr<CDTrack> t) {
        EXPECT_EQ(s, layout);
        EXPECT_EQ(t, track);
        ++notified;
    });

    EXPECT_TRUE(layout->SetTrackProperty(track, kCDTextID_Title, u"Intro", true));
    EXPECT_TRUE(layout->SetTrackProperty(track, kCDTextID_Title, u"Intro", true)); // unchanged: no signal
    EXPECT_TRUE(layout->SetTrackProperty(track, kCDTextID_Artist, u"Band", false));
    // Of three accepted changes only the first is announced. The second set the same text again,
    // and the third passed false for the notification.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(track->GetProperty(kCDTextID_Title), u"Intro");
    EXPECT_EQ(track->GetProperty(kCDTextID_Artist), u"Band");
    EXPECT_EQ(track->GetProperty(kCDTextID_Genre), u"");
    // Item 0 is the disc's; there is no item 9; a track of another layout is not this one's.
    EXPECT_FALSE(layout->SetTrackProperty(track, CDTextID(0), u"x", true));
    EXPECT_FALSE(layout->SetTrackProperty(track, CDTextID(9), u"x", true));
    EXPECT_FALSE(layout->SetTrackProperty(foreign, kCDTextID_Title, u"x", true));
    EXPECT_FALSE(layout->SetTrackProperty(nullptr, kCDTextID_Title, u"x", true));
    // Reading an item that does not exist gives an empty text, the same as an item that was not
    // set.
    EXPECT_EQ(track->GetProperty(CDTextID(9)), u"");
    EXPECT_EQ(foreign->GetProperty(kCDTextID_Title), u"");

    EXPECT_TRUE(layout->SetDiscProperty(CDTextID(0), u"0123456789012"));
    EXPECT_TRUE(layout->SetDiscProperty(kCDTextID_Genre, u"Jazz"));
    EXPECT_FALSE(layout->SetDiscProperty(CDTextID(9), u"x"));
    EXPECT_FALSE(layout->SetDiscProperty(CDTextID(-1), u"x"));
    EXPECT_EQ(layout->GetDiscProperty(CDTextID(0)), u"0123456789012");
    EXPECT_EQ(layout->GetDiscProperty(kCDTextID_Genre), u"Jazz");
    EXPECT_EQ(layout->GetDiscProperty(kCDTextID_Title), u"");
    EXPECT_EQ(layout->GetDiscProperty(CDTextID(9)), u"");
}

TEST_F(CDTest, TracksOfAnySourceAreMadeThenPlacedAndReordered)
{
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    std::vector<std::tuple<int64_t, int64_t, int64_t>> changes;
    layout->GetAudioChangedSignal().connect(
        [&](boost::intrusive_ptr<AudioSequence>, int64_t s, int64_t r, int64_t i) { changes.emplace_back(s, r, i); });
    using C = std::tuple<int64_t, int64_t, int64_t>;

    // A 48 kHz mono source: positions are already at 44,100 Hz, the audio is converted at a burn.
    auto other = MakeAudio(480000, 48000, 1);
    // 441,000 samples are exactly 750 frames, so this length is not rounded.
    auto a = layout->CreateCDTrack(other, 0, 441000);
    auto b = layout->CreateCDTrack(MakeAudio(kFrame), 0, 1); // rounded up to a frame
    auto c = layout->CreateCDTrack(other, 588, 2 * kFrame);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetLength(), 441000);
    EXPECT_EQ(b->GetLength(), kFrame);
    // Creating a track does not place it. A track outside the order has number 0, and no change of
    // the audio is reported.
    EXPECT_EQ(layout->GetTrackNumberFromCDTrack(a), 0);
    EXPECT_FALSE(layout->HasTracks());
    EXPECT_TRUE(changes.empty());

    // A pause may be set before the track is placed; it is counted once the track is in the order.
    ASSERT_TRUE(layout->SetTrackPause(b, 2 * kFrame, false));
    ASSERT_TRUE(layout->SetCDTrackVector({a, b, c}));
    // In frames: 750 for a, a pause of 2 and 1 for b, and 2 for c, so 755 frames in all.
    EXPECT_EQ(layout->GetDuration(), 441000 + 2 * kFrame + kFrame + 2 * kFrame);
    // One signal for the whole vector rather than one for each track: nothing was there before,
    // and everything is inserted from 0.
    EXPECT_EQ(changes, (std::vector<C>{C{0, 0, 441000 + 2 * kFrame + 3 * kFrame}}));
    // Moving c first: everything from the head changed; the duration stays.
    ASSERT_TRUE(layout->SetCDTrackVector({c, a, b}));
    EXPECT_EQ(layout->GetDuration(), 441000 + 2 * kFrame + 3 * kFrame);
    // Track numbers start at 1, as on a disc, while the vector of tracks starts at 0.
    EXPECT_EQ(layout->GetTrackNumberFromCDTrack(c), 1);
    EXPECT_EQ(layout->GetTrackNumberFromCDTrack(b), 3);
    EXPECT_EQ(layout->GetCDTrackFromTrackNumber(2), a);
    EXPECT_EQ(std::vector<boost::intrusive_ptr<CDTrack>>(layout->CDTrackBegin(), layout->CDTrackEnd()),
              (CDSequence::TrackVector{c, a, b}));
    // A placed track's pause is reported from where the track begins.
    changes.clear();
    ASSERT_TRUE(layout->SetTrackPause(a, 588, true));
    // Track a begins after the two frames of c. From there on 750 + 3 frames are replaced by the
    // same stretch plus the new pause of one frame.
    EXPECT_EQ(changes, (std::vector<C>{C{2 * kFrame, 441000 + 2 * kFrame + kFrame, 441000 + 2 * kFrame + kFrame + 588}}));
    ASSERT_TRUE(layout->SetTrackRange(a, 588, 588, false)); // told nobody
    // In frames: c has 2, a now has a pause of 1 and 1 of audio, and b has a pause of 2 and 1 of
    // audio. That makes 7.
    EXPECT_EQ(layout->GetDuration(), 2 * kFrame + 588 + 588 + 2 * kFrame + kFrame);
    // The range was set without notification, so the list still holds just the change of the
    // pause.
    EXPECT_EQ(changes.size(), 1u);

    // Out of the order, the track stays the layout's and may come back.
    ASSERT_TRUE(layout->RemoveCDTrack(a));
    // The second removal finds the track no longer in the order and reports false.
    EXPECT_FALSE(layout->RemoveCDTrack(a));
    EXPECT_EQ(layout->GetTrackNumberFromCDTrack(a), 0);
    // Both the pause and the audio of a are gone, which leaves 2 + 2 + 1 frames.
    EXPECT_EQ(layout->GetDuration(), 2 * kFrame + 2 * kFrame + kFrame);
    // Its pause and range no longer count on the disc, until it is placed again.
    ASSERT_TRUE(layout->SetTrackPause(a, 3 * kFrame, false));
    ASSERT_TRUE(layout->SetTrackRange(a, 0, kFrame, false));
    EXPECT_EQ(layout->GetDuration(), 2 * kFrame + 2 * kFrame + kFrame);
    EXPECT_TRUE(layout->SetCDTrackVector({a, b, c}));
    // The values set while a was out of the order count now: its pause of 3 frames and 1 of audio,
    // then 2 + 1 for b and 2 for c, so 9 frames.
    EXPECT_EQ(layout->GetDuration(), 3 * kFrame + kFrame + 2 * kFrame + kFrame + 2 * kFrame);
    ASSERT_TRUE(layout->SetTrackPause(b, 0, false));
    EXPECT_EQ(layout->GetDuration(), 3 * kFrame + kFrame + kFrame + 2 * kFrame);
    layout->RemoveAllCDTracks();
    EXPECT_EQ(layout->GetCDTrackCount(), 0);
    EXPECT_EQ(layout->GetDuration(), 0);

    // What no order holds: a null track, one listed twice, a track of another layout.
    boost::intrusive_ptr<CDSequence> second(new CDSequence(u""));
    auto foreign = second->CreateCDTrack(other, 0, kFrame);
    // A refused vector must change nothing, not even take over the valid tracks it lists before
    // the bad one.
    for (const CDSequence::TrackVector& refused :
         {CDSequence::TrackVector{a, nullptr}, CDSequence::TrackVector{a, b, a}, CDSequence::TrackVector{foreign}})
        EXPECT_FALSE(layout->SetCDTrackVector(refused));
    EXPECT_EQ(layout->GetCDTrackCount(), 0);
    // Numbers start at 1, so 0 names no track; 1 names none either while the layout is empty.
    EXPECT_EQ(layout->GetCDTrackFromTrackNumber(0), nullptr);
    EXPECT_EQ(layout->GetCDTrackFromTrackNumber(1), nullptr);
}

TEST_F(CDTest, LimitsCountTracksAndPauses)
{
    auto audio = MakeAudio(kFrame);
    // 78 minutes in samples: 78 * 60 * 44,100.
    constexpr int64_t k78 = 206388000;
    // 360,000 frames at 75 a second are 4800 seconds, or 80 minutes.
    constexpr int64_t kDisc = 360000 * kFrame;
    struct Case {
        const char* what;
        int tracks;
        int64_t length, pause; ///< of each track
        bool beyond78, exceeds;
    };
    // Both limits are inclusive: exactly 78 minutes is not beyond, and exactly a full disc does
    // not exceed. In the last two cases each pause of 88,200 samples is 150 frames. The extra half
    // frame rounds up to a whole one for each track, so the disc ends up two frames too long.
    const Case cases[] = {
        {"99 tracks", 99, kFrame, 0, false, false},
        {"100 tracks", 100, kFrame, 0, false, true},
        {"78 minutes", 1, k78, 0, false, false},
        {"a frame past 78 minutes", 1, k78 + kFrame, 0, true, false},
        {"a disc with pauses", 2, kDisc / 2 - 88200, 88200, true, false},
        {"a frame more than a disc", 2, kDisc / 2 - 88200, 88200 + kFrame / 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
        CDSequence::TrackVector tracks;
        for (int i = 0; i < c.tracks; ++i) {
            // The source is a single frame long, yet the track may be as long as a disc, since
            // what lies past the audio's end is silence. This keeps the test small.
            tracks.push_back(layout->CreateCDTrack(audio, 0, c.length));
            ASSERT_TRUE(layout->SetTrackPause(tracks.back(), c.pause, false));
        }
        ASSERT_TRUE(layout->SetCDTrackVector(tracks));
        EXPECT_EQ(layout->IsBeyond78Min(), c.beyond78);
        EXPECT_EQ(layout->ExceedsLimit(), c.exceeds);
    }
}

TEST_F(CDTest, PausesAreKeptInWholeFramesAndTheLimitsCountThemSo)
{
    auto audio = MakeAudio(kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    auto track = layout->CreateCDTrack(audio, 0, kFrame);
    const struct {
        int64_t asked, kept;
    } pauses[] = {
        {66150, 113 * kFrame}, // 1.5 s is 112.5 frames: the half goes up
        {66150 - 1, 112 * kFrame},
        {kFrame / 2 - 1, 0},
        {kFrame / 2, kFrame},
        {88200, 88200},
        {0, 0},
    };
    for (const auto& p : pauses) {
        ASSERT_TRUE(layout->SetTrackPause(track, p.asked, false)) << p.asked;
        EXPECT_EQ(track->GetPause(), p.kept) << p.asked;
        // The static function must give the same value as the setter keeps, as callers may use it
        // to tell in advance what a pause will become.
        EXPECT_EQ(CDSequence::RoundPauseToFrames(p.asked), p.kept) << p.asked;
    }
    // Close to the limit of the type the pause goes down to a whole frame rather than wrapping.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // Rounding this value up would pass the largest 64-bit number, so it is cut down to the last
    // whole frame below it.
    EXPECT_EQ(CDSequence::RoundPauseToFrames(kMax), kMax / kFrame * kFrame);
    // Negative values come back as they are. Refusing them is the setter's part, and it needs to
    // see the sign.
    EXPECT_EQ(CDSequence::RoundPauseToFrames(-5), -5);

    // Three tracks two frames short of a disc, each after a half-frame pause: unrounded they would
    // fit (a half frame short), but the disc holds whole frames, so they do not.
    constexpr int64_t kDisc = 360000 * kFrame;
    constexpr int64_t k78 = 351000 * kFrame;
    struct Case {
        const char* what;
        int64_t total; ///< the three lengths
        bool beyond78, exceeds;
    };
    // Each of three pauses of half a frame is kept as a whole one, so 3 frames are added. A total
    // 2 frames below a limit ends 1 frame above it, and a total 4 frames below ends 1 frame under
    // it.
    const Case cases[] = {
        {"a disc", kDisc - 2 * kFrame, true, true},
        {"78 minutes", k78 - 2 * kFrame, true, false},
        {"well within", k78 - 4 * kFrame, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<CDSequence> disc(new CDSequence(u""));
        // A third cut down to whole frames. The last track takes the remainder, so the three
        // lengths add up to the total exactly: 359,998 frames split into 119,999, 119,999 and
        // 120,000.
        const int64_t third = c.total / kFrame / 3 * kFrame;
        CDSequence::TrackVector tracks;
        for (int64_t length : {third, third, c.total - 2 * third}) {
            tracks.push_back(disc->CreateCDTrack(audio, 0, length));
            ASSERT_TRUE(disc->SetTrackPause(tracks.back(), kFrame / 2, false));
        }
        ASSERT_TRUE(disc->SetCDTrackVector(tracks));
        EXPECT_EQ(disc->GetDuration(), c.total + 3 * kFrame);
        // With lengths and pauses in whole frames, each track starts and ends on a frame.
        EXPECT_EQ(disc->GetDuration() % kFrame, 0);
        EXPECT_EQ(disc->IsBeyond78Min(), c.beyond78);
        EXPECT_EQ(disc->ExceedsLimit(), c.exceeds);
    }
}

TEST_F(CDTest, TrackSettersTakeUnplacedTracksOfTheLayoutAndRefuseWhatWouldWrap)
{
    auto audio = MakeAudio(kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    boost::intrusive_ptr<CDSequence> other(new CDSequence(u""));
    auto made = layout->CreateCDTrack(audio, 0, kFrame);
    auto placed = layout->CreateCDTrack(audio, 0, kFrame);
    auto foreign = other->CreateCDTrack(audio, 0, kFrame);
    ASSERT_TRUE(layout->SetCDTrackVector({placed}));

    // Not yet in the order, but the layout's own.
    EXPECT_TRUE(layout->SetTrackPause(made, 88200, false));
    EXPECT_EQ(made->GetPause(), 88200);
    // Sets items 1 to 8 to different texts, so an item stored in the wrong place would be read
    // back with another number.
    for (int id = 1; id <= 8; ++id)
        EXPECT_TRUE(layout->SetTrackProperty(made, CDTextID(id), u"t" + zvcore::AsciiToUTF16(std::to_string(id)), false));
    // The text "t7" shows that this item is number 7 of the row.
    EXPECT_EQ(made->GetProperty(kCDTextID_ISRC), u"t7");
    // This item belongs to the disc, and a track refuses it; the disc takes it at the end of this
    // test.
    EXPECT_FALSE(layout->SetTrackProperty(made, kCDTextID_MCN, u"x", false));
    // 65535 is the largest 16-bit value and must come back unchanged, without turning negative.
    EXPECT_TRUE(layout->SetTrackGenreCode(made, 65535, false));
    EXPECT_EQ(made->GetGenreCode(), 65535);
    EXPECT_TRUE(layout->SetTrackRange(made, kFrame, 2 * kFrame, false));
    EXPECT_EQ(made->GetStart(), kFrame);
    EXPECT_EQ(layout->GetDuration(), kFrame); // unplaced: the disc does not change

    // Another layout's track changes through nothing here.
    EXPECT_FALSE(layout->SetTrackPause(foreign, 1, false));
    EXPECT_FALSE(layout->SetTrackProperty(foreign, kCDTextID_Title, u"x", false));
    EXPECT_FALSE(layout->SetTrackGenreCode(foreign, 1, false));
    EXPECT_FALSE(layout->SetTrackRange(foreign, 0, kFrame, false));
    EXPECT_FALSE(layout->SetTrackConformedAudio(foreign, audio));
    EXPECT_EQ(foreign->GetPause(), 0);
    EXPECT_EQ(foreign->GetProperty(kCDTextID_Title), u"");

    // Negative values and sums past 64 bits change nothing.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    struct Refused {
        const char* what;
        std::function<bool()> set;
    };
    // Each entry tries one change and returns whether it was accepted. A pause of kMax - 10 fits
    // by itself, but adding the 588 samples of the track passes the largest 64-bit value. The
    // unplaced track is refused for the same reason, although it does not count in the duration
    // yet.
    const Refused refused[] = {
        {"pause -1", [&] { return layout->SetTrackPause(placed, -1, true); }},
        {"pause overflowing the sum", [&] { return layout->SetTrackPause(placed, kMax - 10, true); }},
        {"pause overflowing an unplaced track", [&] { return layout->SetTrackPause(made, kMax - 10, true); }},
        {"negative start", [&] { return layout->SetTrackRange(placed, -588, kFrame, true); }},
        {"negative length", [&] { return layout->SetTrackRange(placed, 0, -1, true); }},
        {"range past 64 bits", [&] { return layout->SetTrackRange(placed, kMax - kFrame, 2 * kFrame, true); }},
        {"made negative", [&] { return layout->CreateCDTrack(audio, 0, -1) != nullptr; }},
        {"made without audio", [&] { return layout->CreateCDTrack(nullptr, 0, kFrame) != nullptr; }},
        {"null track", [&] { return layout->SetTrackPause(nullptr, 0, true); }},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(r.set()) << r.what;
    // A refused change leaves the old values whole: start, length and pause are as they were
    // before the attempts.
    EXPECT_EQ(placed->GetPause(), 0);
    EXPECT_EQ(placed->GetStart(), 0);
    EXPECT_EQ(placed->GetLength(), kFrame);
    EXPECT_EQ(made->GetPause(), 88200);
    EXPECT_EQ(layout->GetDuration(), kFrame);
    // A huge but representable pause on one track leaves no room for another track's.
    ASSERT_TRUE(layout->SetTrackPause(made, kMax - 4 * kFrame, false));
    // Each track fits by itself, but the sum does not: about 1176 samples are left, while the
    // other two tracks need 588 and 2352. The whole vector is refused and the order keeps its one
    // track.
    EXPECT_FALSE(layout->SetCDTrackVector({placed, made, layout->CreateCDTrack(audio, 0, 4 * kFrame)}));
    EXPECT_EQ(layout->GetCDTrackCount(), 1);

    // The disc: items 0 to 8 and a 16-bit genre code.
    for (int id = 0; id <= 8; ++id)
        EXPECT_TRUE(layout->SetDiscProperty(CDTextID(id), u"d"));
    EXPECT_FALSE(layout->SetDiscProperty(CDTextID(9), u"d"));
    layout->SetDiscGenreCode(65535);
    EXPECT_EQ(layout->GetDiscGenreCode(), 65535);
    EXPECT_EQ(layout->GetDiscProperty(kCDTextID_MCN), u"d");
}

// --- burning onto the image writer

TEST_F(CDTest, BurnWritesACopyFolderOfSixteenBitTracksAndItsTableOfContents)
{
    // Not a whole number of frames, so the second track has to be filled up with silence.
    const int64_t sourceFrames = 10 * kFrame + 1000;
    auto audio = MakeAudio(sourceFrames);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    auto first = layout->AppendCDTrack(audio, 0, 10 * kFrame);
    // The rest of the audio and 176 samples of silence past its end.
    auto second = layout->AppendCDTrack(audio, 10 * kFrame, 1000);
    ASSERT_TRUE(first && second);
    // The quotes and the line break test the escaping: in the table of contents each text has to
    // stay on one line between quotes.
    layout->SetTrackProperty(first, kCDTextID_Title, u"Intro \"live\"\n", true);
    layout->SetTrackProperty(second, kCDTextID_Artist, u"Guest", true);
    layout->SetDiscProperty(kCDTextID_Title, u"Audio CD");
    // A letter outside ASCII, which the table of contents must hold as the two UTF-8 bytes C3 84.
    layout->SetDiscProperty(kCDTextID_Artist, u"\u00c4rtist");
    layout->SetDiscProperty(kCDTextID_Genre, u"Jazz");

    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_ReadyToWrite);
    // The caller locks; the burn's end releases.
    ASSERT_TRUE(drive->Lock(true));
    boost::intrusive_ptr<BurnToCDOperation> burn(new BurnToCDOperation(drive, layout));
    // The layout is captured when the burn is made: later edits do not reach this copy.
    layout->SetDiscProperty(kCDTextID_Title, u"Changed");
    // The message is empty until the burn has completed, and it stays empty after a failure or a
    // cancel.
    EXPECT_EQ(burn->GetSuccessMessage(), u"");
    RunToEnd(burn);

    EXPECT_EQ(burn->GetOperationStatus(), kAsyncOperationStatus_Completed) << Text(burn->GetOperationError().GetErrorText());
    EXPECT_EQ(burn->GetSuccessMessage(), u"The audio CD was burned successfully.");
    EXPECT_EQ(burn->GetProgress(), 100.0f);
    EXPECT_EQ(burn->GetTracksWritten(), 2u);
    EXPECT_FALSE(drive->IsLocked());
    // The static query looks at the folder and not at this object, so it shows that the lock
    // itself was released and not just a flag in the device.
    EXPECT_FALSE(ImageWritableCDDevice::IsDriveLocked(DriveFolder()));
    // The medium counts as used after the burn, which keeps a second copy from being written onto
    // it.
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_WrittenMedia);

    const fs::path copy = fs::path(DriveFolder()) / "Copy 1";
    EXPECT_EQ(drive->GetCopyFolders(), std::vector<std::string>{copy.string()});
    EXPECT_EQ(FolderEntries(copy), (std::vector<std::string>{"Track 01.wav", "Track 02.wav", "toc.txt"}));
    // START and LENGTH count frames, not samples: the second track starts at 10 and its 1176
    // samples make 2. The title is the one from before the later change, and items without a text
    // have no line.
    EXPECT_EQ(hvtest::ReadFile(copy / "toc.txt"),
              "CD image 1\n"
              "STATUS finished\n"
              "TRACKS 2\n"
              "DISC TITLE \"Audio CD\"\n"
              "DISC ARTIST \"\xc3\x84rtist\"\n"
              "DISC GENRE \"Jazz\"\n"
              "TRACK 1 FILE \"Track 01.wav\" START 0 LENGTH 10\n"
              "TRACK 1 TITLE \"Intro \\\"live\\\"\\n\"\n"
              "TRACK 2 FILE \"Track 02.wav\" START 10 LENGTH 2\n"
              "TRACK 2 ARTIST \"Guest\"\n");

    // Sample for sample the 16-bit material, then silence to the frame's end.
    const struct {
        const char* file;
        // Where the track begins in the source, how long its file is, and how many samples come
        // before the silence.
        int64_t from, frames, audible;
    } tracks[] = {{"Track 01.wav", 0, 10 * kFrame, 10 * kFrame}, {"Track 02.wav", 10 * kFrame, 2 * kFrame, 1000}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.file);
        const Wave w = ReadWave(copy / t.file);
        EXPECT_EQ(w.info.samplerate, 44100);
        EXPECT_EQ(w.info.channels, 2);
        EXPECT_EQ(w.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // Stops here on a wrong length, because the loop below indexes the samples by the expected
        // one.
        ASSERT_EQ(w.info.frames, t.frames);
        for (int64_t i = 0; i < t.frames; ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(w.samples[size_t(2 * i + c)], i < t.audible ? Material(c, t.from + i) : 0) << i << " " << c;
    }
}

TEST_F(CDTest, BurnWritesConformedAudioAfterItsPauseAndNeverUnconvertedAudio)
{
    // The layout's track comes from 48 kHz audio; its conversion is disc audio.
    auto source = MakeAudio(3 * kFrame, 48000);
    auto conformed = MakeAudio(3 * kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    // Skips the first frame of the source. The converted audio has to be read from the same
    // position, which the sample check at the end depends on.
    auto track = layout->CreateCDTrack(source, kFrame, 2 * kFrame);
    ASSERT_TRUE(track);
    // A pause of 1000 samples is kept as two whole frames: the track's audio starts on a frame.
    constexpr int64_t kPause = 2 * kFrame;
    ASSERT_TRUE(layout->SetTrackPause(track, 1000, false));
    // 1000 / 588 is about 1.7, so the pause is kept as 2 frames or 1176 samples.
    ASSERT_EQ(track->GetPause(), kPause);
    ASSERT_TRUE(layout->SetTrackGenreCode(track, 5, false));
    ASSERT_TRUE(layout->SetTrackProperty(track, kCDTextID_Title, u"One", false));
    layout->SetDiscGenreCode(3);
    ASSERT_TRUE(layout->SetCDTrackVector({track}));
    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));

    zvcore::UTF16String why;
    // The capture names the track by its number on the disc. The burn made from this layout has to
    // fail with the same text.
    EXPECT_EQ(CaptureCDDiscImage(*layout, &why), nullptr);
    EXPECT_EQ(Text(why), "The audio of track 1 is not 44,100 Hz stereo and was not converted.");
    boost::intrusive_ptr<BurnToCDOperation> unconverted(new BurnToCDOperation(drive, layout));
    RunToEnd(unconverted);
    EXPECT_EQ(unconverted->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(unconverted->GetOperationError().GetErrorText()), Text(why));
    // The burn fails before a folder is made, so the medium is still blank and the second attempt
    // below can use it.
    EXPECT_FALSE(fs::exists(fs::path(DriveFolder()) / "Copy 1"));

    // The conversion stands in for the source at the same positions. The track keeps its start and
    // length.
    ASSERT_TRUE(layout->SetTrackConformedAudio(track, conformed));
    boost::intrusive_ptr<BurnToCDOperation> burn(new BurnToCDOperation(drive, layout));
    RunToEnd(burn);
    ASSERT_EQ(burn->GetOperationStatus(), kAsyncOperationStatus_Completed) << Text(burn->GetOperationError().GetErrorText());
    const fs::path copy = fs::path(DriveFolder()) / "Copy 1";
    // The file holds the pause and the track, padded to whole frames.
    EXPECT_EQ(hvtest::ReadFile(copy / "toc.txt"),
              "CD image 1\n"
              "STATUS finished\n"
              "TRACKS 1\n"
              "DISC GENRECODE 3\n"
              "TRACK 1 FILE \"Track 01.wav\" START 0 LENGTH 4\n"
              "TRACK 1 TITLE \"One\"\n"
              "TRACK 1 PAUSE 1176\n"
              "TRACK 1 GENRECODE 5\n");
    const Wave w = ReadWave(copy / "Track 01.wav");
    ASSERT_EQ(w.info.frames, 4 * kFrame);
    for (int64_t i = 0; i < w.info.frames; ++i) {
        // File sample 1176 is the first after the pause and matches sample 588 of the converted
        // audio, the start of the track. Before it the file holds zeros.
        const int64_t at = i - kPause + kFrame; // position in the conformed audio
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(w.samples[size_t(2 * i + c)], i >= kPause && at < 3 * kFrame ? Material(c, at) : 0) << i;
    }

    // Once the burn's conversions are let go the source is what the capture sees again.
    layout->ClearConformedSources();
    EXPECT_EQ(track->GetConformedAudio(), nullptr);
    // Null is accepted in place of the error text when the caller does not need the reason.
    EXPECT_EQ(CaptureCDDiscImage(*layout, nullptr), nullptr);
}

TEST_F(CDTest, MediumIsBlankUntilWrittenAndGoneAfterResetUntilBlankMediaIsInserted)
{
    auto audio = MakeAudio(kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    layout->AppendCDTrack(audio, 0, kFrame);
    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));

    // The operation's only owner is the pointer that RunToEnd takes, so the test looks at the
    // drive afterwards and not at the burn.
    RunToEnd(new BurnToCDOperation(drive, layout));
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_WrittenMedia);

    // A written medium takes no second copy: the burn fails and makes no folder.
    boost::intrusive_ptr<BurnToCDOperation> again(new BurnToCDOperation(drive, layout));
    RunToEnd(again);
    EXPECT_EQ(again->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(again->GetOperationError().GetErrorText()), "The drive \"Disc Image Writer\" holds no blank medium.");
    EXPECT_EQ(again->GetSuccessMessage(), u"");
    // The failed burn has released the drive as well.
    EXPECT_FALSE(drive->IsLocked());

    // Reset takes the medium out and does not make it blank: the state is now "no media", and
    // writing needs a blank one inserted first.
    drive->Reset();
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_NoMedia);
    drive->InsertBlankMedia();
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_ReadyToWrite);
    boost::intrusive_ptr<BurnToCDOperation> second(new BurnToCDOperation(drive, layout));
    RunToEnd(second);
    EXPECT_EQ(second->GetOperationStatus(), kAsyncOperationStatus_Completed);
    // Copies are numbered on from those already there, so the first one is kept. The lock file
    // stays in the folder even while nobody holds the lock, so its presence alone does not mean a
    // locked drive.
    EXPECT_EQ(FolderEntries(DriveFolder()), (std::vector<std::string>{"Copy 1", "Copy 2", "drive.lock"}));
    EXPECT_EQ(drive->GetCopyFolders().size(), 2u);
}

TEST_F(CDTest, ProgressCountsFramesAndACancelBetweenTracksLeavesAnUnfinishedCopy)
{
    auto audio = MakeAudio(4 * kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    layout->AppendCDTrack(audio, 0, kFrame);
    layout->AppendCDTrack(audio, kFrame, 3 * kFrame);
    layout->AppendCDTrack(audio, 0, 4 * kFrame);
    boost::intrusive_ptr<SteppedImageWriter> drive(new SteppedImageWriter(DriveFolder()));
    boost::intrusive_ptr<BurnToCDOperation> burn(new BurnToCDOperation(drive, layout));
    std::vector<float> progress;
    // Runs inside the burn, after each track. It must be set before the burn starts, and the burn
    // must exist before the hook can ask it for its progress.
    drive->afterTrack = [&](size_t index) {
        progress.push_back(burn->GetProgress());
        if (index == 1)
            burn->Cancel();
    };
    RunToEnd(burn);

    // One frame of eight, then four of eight; the third track is never begun.
    EXPECT_EQ(progress, (std::vector<float>{12.5f, 50.0f}));
    EXPECT_EQ(burn->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(burn->GetTracksWritten(), 2u);
    EXPECT_EQ(burn->GetSuccessMessage(), u"");
    // The session is closed exactly once after a cancel, as not finished.
    EXPECT_EQ(drive->closes, std::vector<bool>{false});
    EXPECT_FALSE(drive->IsLocked());
    // A cancelled copy has used up the medium too, since tracks were already on it.
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_WrittenMedia);
    const fs::path copy = fs::path(DriveFolder()) / "Copy 1";
    EXPECT_EQ(FolderEntries(copy), (std::vector<std::string>{"Track 01.wav", "Track 02.wav", "toc.txt"}));
    // Lists only the two tracks that were written, although the layout has three, and marks the
    // copy as unfinished.
    EXPECT_EQ(hvtest::ReadFile(copy / "toc.txt"),
              "CD image 1\n"
              "STATUS unfinished\n"
              "TRACKS 2\n"
              "TRACK 1 FILE \"Track 01.wav\" START 0 LENGTH 1\n"
              "TRACK 2 FILE \"Track 02.wav\" START 1 LENGTH 3\n");
}

TEST_F(CDTest, DriveLockIsFreeAfterEveryEndOfABurn)
{
    auto audio = MakeAudio(2 * kFrame);
    auto layoutOf = [&](int tracks) {
        boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
        for (int i = 0; i < tracks; ++i)
            layout->AppendCDTrack(audio, 0, kFrame);
        return layout;
    };
    struct Case {
        const char* what;
        int tracks;
        // Index counted from 0, so 1 fails the second track; -1 fails none.
        int failTrack;
        bool blank;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"finished", 2, -1, true, kAsyncOperationStatus_Completed, ""},
        {"a track fails", 2, 1, true, kAsyncOperationStatus_Failed, "the laser failed"},
        {"no blank medium", 1, -1, false, kAsyncOperationStatus_Failed, "The drive \"Disc Image Writer\" holds no blank medium."},
        {"no tracks", 0, -1, true, kAsyncOperationStatus_Failed, "The disc layout has no tracks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so each drive starts blank and its first copy is "Copy 1".
        hvtest::TempDir folder;
        boost::intrusive_ptr<SteppedImageWriter> drive(new SteppedImageWriter((folder / "drive").string()));
        drive->failTrack = c.failTrack;
        if (!c.blank)
            drive->Reset();
        // Taken before the burn is made, since the point of the test is that the burn gives it
        // back on each of these ways out, including those where nothing is written.
        ASSERT_TRUE(drive->Lock(true));
        boost::intrusive_ptr<BurnToCDOperation> burn(new BurnToCDOperation(drive, layoutOf(c.tracks)));
        RunToEnd(burn);
        EXPECT_EQ(burn->GetOperationStatus(), c.status);
        EXPECT_EQ(Text(burn->GetOperationError().GetErrorText()), c.error);
        EXPECT_FALSE(drive->IsLocked());
        EXPECT_FALSE(ImageWritableCDDevice::IsDriveLocked((folder / "drive").string()));
        // Holds for the single failing case, where the second of two tracks fails: the first is
        // already on the disc and its file has to stay.
        if (c.failTrack >= 0) {
            // The copy is closed unfinished with the tracks before the failed one.
            EXPECT_EQ(drive->closes, std::vector<bool>{false});
            const fs::path copy = folder / "drive" / "Copy 1";
            EXPECT_EQ(FolderEntries(copy), (std::vector<std::string>{"Track 01.wav", "toc.txt"}));
            // Two tracks were planned, but the table counts the one that is really there.
            EXPECT_NE(hvtest::ReadFile(copy / "toc.txt").find("STATUS unfinished\nTRACKS 1\n"), std::string::npos);
        }
    }
}

TEST_F(CDTest, DriveLockIsFreeAfterABurnCancelledBeforeItRanOrWhoseAudioChanged)
{
    auto audio = MakeAudio(kFrame);
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    layout->AppendCDTrack(audio, 0, kFrame);
    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));

    ASSERT_TRUE(drive->Lock(true));
    boost::intrusive_ptr<BurnToCDOperation> cancelled(new BurnToCDOperation(drive, layout));
    bool finished = false;
    // Connected before the cancel, or the signal could already have gone by.
    cancelled->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
    cancelled->Cancel();
    // The operation was never queued. Its end still comes through the main thread's queue, so the
    // test has to pump it to see the signal.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return finished; }, std::chrono::seconds(10)));
    EXPECT_EQ(cancelled->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_FALSE(drive->IsLocked());
    // Nothing was written, so the blank medium can still be used by the next burn.
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_ReadyToWrite);

    // A track's audio that stopped being disc audio before the burn was made fails it clearly.
    audio->SetNewFormat(AudioFormat::CreateDefaultAudioFormat(2, 48000), {});
    ASSERT_TRUE(drive->Lock(true));
    boost::intrusive_ptr<BurnToCDOperation> changed(new BurnToCDOperation(drive, layout));
    RunToEnd(changed);
    EXPECT_EQ(changed->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(changed->GetOperationError().GetErrorText()), "The audio of track 1 is no longer 44,100 Hz stereo.");
    EXPECT_FALSE(drive->IsLocked());
    EXPECT_EQ(drive->GetDeviceState(), kDeviceState_ReadyToWrite);
}

TEST_F(CDTest, DriveLockIsOnePerFolderAndGoesWithTheLastReference)
{
    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));
    EXPECT_FALSE(ImageWritableCDDevice::IsDriveLocked(DriveFolder()));
    ASSERT_TRUE(drive->Lock(true));
    // Locking again through the same device succeeds and does not count: further down, a single
    // release frees it.
    EXPECT_TRUE(drive->Lock(true)); // held already
    EXPECT_TRUE(drive->IsLocked());
    EXPECT_TRUE(ImageWritableCDDevice::IsDriveLocked(DriveFolder()));

    boost::intrusive_ptr<ImageWritableCDDevice> same(new ImageWritableCDDevice(DriveFolder()));
    // A second device on the same folder is refused, so the lock belongs to the folder and not to
    // the object.
    EXPECT_FALSE(same->Lock(true));
    EXPECT_FALSE(same->IsLocked());

    // Dropping the last reference gives up the lock, so a device let go without an unlock does not
    // block its folder.
    drive.reset();
    EXPECT_FALSE(ImageWritableCDDevice::IsDriveLocked(DriveFolder()));
    EXPECT_TRUE(same->Lock(true));
    EXPECT_TRUE(same->Lock(false));
    EXPECT_FALSE(same->IsLocked());
}

TEST_F(CDTest, ADriveMakesOnlyItsOwnFolderAndOnlyInAFolderThatIsThere)
{
    boost::intrusive_ptr<CDSequence> layout(new CDSequence(u""));
    layout->AppendCDTrack(MakeAudio(kFrame), 0, kFrame);
    // A chain of missing folders is never made: the burn fails saying why, and nothing appears.
    const fs::path chain = dir_ / "missing" / "deeper" / "drive";
    boost::intrusive_ptr<ImageWritableCDDevice> lost(new ImageWritableCDDevice(chain.string()));
    zvcore::UTF16String why;
    EXPECT_FALSE(lost->CanUseFolder(&why));
    // The message names the folder that was asked for and the parent that is missing, so the user
    // can see which part of the path is wrong.
    const std::string expected = "The folder \"" + chain.string() + "\" cannot be made: \"" +
                                 (dir_ / "missing" / "deeper").string() + "\" is no folder.";
    EXPECT_EQ(Text(why), expected);
    // The lock file lies in the drive's folder, so without that folder there can be no lock, and
    // the reason is the same one.
    EXPECT_FALSE(lost->Lock(true));
    EXPECT_EQ(Text(lost->GetLockFailureText()), expected);
    boost::intrusive_ptr<BurnToCDOperation> refused(new BurnToCDOperation(lost, layout));
    RunToEnd(refused);
    EXPECT_EQ(refused->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(refused->GetOperationError().GetErrorText()), expected);
    EXPECT_EQ(lost->BeginWrite(CaptureCDDiscImage(*layout, nullptr), &why), nullptr);
    EXPECT_EQ(Text(why), expected);
    // None of the four attempts above may have left part of the chain behind.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    // A file where the folder would be is no folder either.
    hvtest::WriteFile(dir_ / "file", "x");
    boost::intrusive_ptr<ImageWritableCDDevice> onFile(new ImageWritableCDDevice((dir_ / "file").string()));
    // The path exists, so this is a different failure with its own text.
    EXPECT_FALSE(onFile->CanUseFolder(&why));
    EXPECT_EQ(Text(why), "\"" + (dir_ / "file").string() + "\" is not a folder.");
    EXPECT_FALSE(onFile->Lock(true));

    // In a folder that is there, the drive's own folder is made (a trailing slash or not).
    for (const std::string& folder : {(dir_ / "new").string(), (dir_ / "slashed").string() + "/"}) {
        boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(folder));
        // The call may be made without a place for the reason.
        EXPECT_TRUE(drive->CanUseFolder(nullptr));
        boost::intrusive_ptr<BurnToCDOperation> burn(new BurnToCDOperation(drive, layout));
        RunToEnd(burn);
        EXPECT_EQ(burn->GetOperationStatus(), kAsyncOperationStatus_Completed) << folder;
        EXPECT_TRUE(fs::exists(fs::path(folder) / "Copy 1" / "Track 01.wav")) << folder;
    }
}

TEST_F(CDTest, ADriveMakesOneCopyAtLeast)
{
    boost::intrusive_ptr<ImageWritableCDDevice> drive(new ImageWritableCDDevice(DriveFolder()));
    EXPECT_EQ(drive->GetNumberOfCopies(), 1u);
    drive->SetNumberOfCopies(3);
    EXPECT_EQ(drive->GetNumberOfCopies(), 3u);
    // Zero copies would make a burn do nothing, so the number is raised to 1.
    drive->SetNumberOfCopies(0);
    EXPECT_EQ(drive->GetNumberOfCopies(), 1u);
}

// --- extracting from a disc of files

TEST_F(CDTest, ExtractionReadsAFileTrackSampleExactFromZero)
{
    const std::string path = (dir_ / "one.wav").string();
    // Three seconds and 17 samples: no whole number of frames, so a reader that rounds to frames
    // would return the wrong length.
    const int64_t frames = 3 * 44100 + 17;
    ASSERT_TRUE(WriteMaterialWave(path, frames));
    boost::intrusive_ptr<FileTrackCDDevice> disc(new FileTrackCDDevice(u"Disc", {path}));
    EXPECT_EQ(disc->GetName(), u"Disc");
    EXPECT_EQ(disc->GetDeviceState(), kDeviceState_AudioDisc);
    EXPECT_EQ(disc->GetTrackCount(), 1);
    EXPECT_EQ(disc->GetTrackFile(0), path);
    // An index past the last track gives an empty path.
    EXPECT_EQ(disc->GetTrackFile(1), "");

    boost::intrusive_ptr<ExtractFromCDOperation> extract(new ExtractFromCDOperation(u"Extracting...", u"Extract", disc, 0));
    // Zero until the operation has run; callers can read it early without getting a stale count.
    EXPECT_EQ(extract->GetTrackSamples(), 0);
    RunToEnd(extract);
    ASSERT_EQ(extract->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << Text(extract->GetOperationError().GetErrorText());
    EXPECT_EQ(extract->GetProgress(), 100.0f);
    EXPECT_EQ(extract->GetTrackSamples(), frames);
    EXPECT_EQ(extract->GetTrackIndex(), 0u);
    ASSERT_TRUE(extract->GetAudioFile());
    EXPECT_FALSE(extract->GetAudioFile()->IsReadInPlace()); // a temporary file of the run

    AudioSelection audio;
    extract->GetAudioData(audio);
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_EQ(audio[c].GetStart(), 0);
        EXPECT_EQ(audio[c].GetLength(), frames);
        EXPECT_EQ(audio[c].GetSampleRate(), 44100);
        std::vector<float> got(static_cast<size_t>(frames));
        // Reads from the extracted audio, which starts at 0 whatever the place of the track on the
        // disc.
        audio[c].ReadSamples(0, frames, got.data());
        // Compared for equality and not within a tolerance, because 16-bit values survive the way
        // through float unchanged.
        EXPECT_EQ(got, MaterialPlane(int(c), frames)) << c;
    }
    EXPECT_EQ(audio[0].GetChannelDescription(), zvmediatypes::kAudioChannel_Left);
    EXPECT_EQ(audio[1].GetChannelDescription(), zvmediatypes::kAudioChannel_Right);
}

TEST_F(CDTest, ExtractionOfAnUnreadableTrackFailsSayingWhy)
{
    const std::string good = (dir_ / "good.wav").string();
    const std::string rate = (dir_ / "48k.wav").string();
    const std::string mono = (dir_ / "mono.wav").string();
    const std::string missing = (dir_ / "missing.wav").string();
    const std::string empty = (dir_ / "empty.wav").string();
    ASSERT_TRUE(WriteMaterialWave(good, 100));
    ASSERT_TRUE(WriteMaterialWave(rate, 100, 48000));
    ASSERT_TRUE(WriteMaterialWave(mono, 100, 44100, 1));
    ASSERT_TRUE(WriteMaterialWave(empty, 0));
    boost::intrusive_ptr<FileTrackCDDevice> disc(new FileTrackCDDevice(u"Disc", {good, rate, mono, missing, empty}));
    struct Case {
        // Counted from 0, while the messages count from 1: index 1 is "Track 2", and index 7 on
        // this disc of five gives "no track 8".
        unsigned track;
        int status;
        // Only the start is compared, because the text after the colon for a missing file comes
        // from whatever reported the failure to open it.
        std::string error; ///< the start of the error text
    };
    const Case cases[] = {
        {1, kAsyncOperationStatus_Failed,
         "Track 2 is not audio-CD audio (44,100 Hz stereo): \"" + rate + "\" holds 2 channels at 48000 Hz."},
        {2, kAsyncOperationStatus_Failed,
         "Track 3 is not audio-CD audio (44,100 Hz stereo): \"" + mono + "\" holds 1 channels at 44100 Hz."},
        {3, kAsyncOperationStatus_Failed, "Track 4 cannot be read from \"" + missing + "\": "},
        {7, kAsyncOperationStatus_Failed, "The disc has no track 8."},
        // An empty track reads nothing, and says so through its sample count.
        {4, kAsyncOperationStatus_Completed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        boost::intrusive_ptr<ExtractFromCDOperation> extract(new ExtractFromCDOperation(u"", u"", disc, c.track));
        RunToEnd(extract);
        EXPECT_EQ(extract->GetOperationStatus(), c.status);
        EXPECT_EQ(Text(extract->GetOperationError().GetErrorText()).substr(0, c.error.size()), c.error);
        EXPECT_EQ(extract->GetTrackSamples(), 0);
        AudioSelection audio;
        extract->GetAudioData(audio);
        // Neither a failed nor an empty extraction hands out entries, so a caller can test the
        // selection itself.
        EXPECT_TRUE(audio.empty());
    }
    // Without tracks the drive holds no disc.
    EXPECT_EQ(FileTrackCDDevice(u"Empty", {}).GetDeviceState(), kDeviceState_NoMedia);
}

/// A drive whose one track is a fake reader at the disc's rate: it tells when each packet is read.
class FakeDisc : public CDDevice {
public:
    // Reports 44,100 Hz stereo, so the extraction accepts the fake packets as disc audio.
    struct Reader : fakemedia::FakeReader {
        using FakeReader::FakeReader;
        AudioFormat GetAudioFormat() const override { return AudioFormat::CreateDefaultAudioFormat(2, 44100); }
    };
    explicit FakeDisc(int64_t frames) : CDDevice(u"Fake"), reader(new Reader(2, frames)) {}
    DeviceState GetDeviceState() const override { return kDeviceState_AudioDisc; }
    // Gives the same reader for any index, so a test can ask for a later track to see its number
    // in a message. The reader keeps its position, so each extraction needs a disc of its own.
    boost::intrusive_ptr<MediaReader> OpenTrack(unsigned, zvcore::UTF16String*) const override { return reader; }
    // Public so that a test can set the reader's hooks before the extraction starts.
    boost::intrusive_ptr<Reader> reader;
};

TEST_F(CDTest, CancelledExtractionKeepsWhatWasRead)
{
    boost::intrusive_ptr<FakeDisc> disc(new FakeDisc(100000));
    boost::intrusive_ptr<ExtractFromCDOperation> extract(new ExtractFromCDOperation(u"", u"", disc, 0));
    // The fake gives packets of 1000 frames: cancelled while the fourth is read, it stops after it.
    disc->reader->beforePacket = [&](int64_t position) {
        if (position == 3000)
            extract->Cancel();
    };
    RunToEnd(extract);
    EXPECT_EQ(extract->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(extract->GetTrackSamples(), 4000);
    AudioSelection audio;
    extract->GetAudioData(audio);
    // A cancelled extraction still hands out its audio, in contrast to one that could not begin.
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned c = 0; c < 2; ++c) {
        ASSERT_EQ(audio[c].GetLength(), 4000);
        std::vector<float> got(4000);
        audio[c].ReadSamples(0, 4000, got.data());
        for (int64_t i = 0; i < 4000; ++i)
            ASSERT_EQ(got[size_t(i)], fakemedia::Value(int(c), i)) << c << " " << i;
    }

    // A disc that breaks while it is read fails with the reason; what was read stays readable.
    boost::intrusive_ptr<FakeDisc> broken(new FakeDisc(100000));
    // The stream breaks after two packets of 1000, so 2000 frames are there when the error comes.
    broken->reader->failAfter = 2000;
    boost::intrusive_ptr<ExtractFromCDOperation> failed(new ExtractFromCDOperation(u"", u"", broken, 4));
    RunToEnd(failed);
    // A stream that breaks must not look like one that has ended: the status is failed, even
    // though audio was read.
    EXPECT_EQ(failed->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(failed->GetOperationError().GetErrorText()),
              "Track 5 could not be read to its end: the fake stream broke");
    EXPECT_EQ(failed->GetTrackSamples(), 2000);
}

TEST_F(CDTest, DriveThatReadsNoDiscFailsExtraction)
{
    boost::intrusive_ptr<ImageWritableCDDevice> writer(new ImageWritableCDDevice(DriveFolder()));
    // A drive that only writes has no tracks. The extraction names the drive in its error instead
    // of complaining about a missing track number.
    EXPECT_EQ(writer->GetTrackCount(), 0);
    boost::intrusive_ptr<ExtractFromCDOperation> extract(new ExtractFromCDOperation(u"", u"", writer, 0));
    RunToEnd(extract);
    EXPECT_EQ(extract->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_EQ(Text(extract->GetOperationError().GetErrorText()),
              "The drive \"Disc Image Writer\" cannot read audio tracks.");
    // A missing drive is reported when the operation runs. Making the operation with null must not
    // fail by itself.
    boost::intrusive_ptr<ExtractFromCDOperation> none(new ExtractFromCDOperation(u"", u"", nullptr, 0));
    RunToEnd(none);
    EXPECT_EQ(Text(none->GetOperationError().GetErrorText()), "There is no drive to read from.");
}

} // namespace
