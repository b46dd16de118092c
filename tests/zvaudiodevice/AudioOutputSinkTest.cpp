// The output sink: what the clock plays goes to a float WAV file under a temporary name, which
// takes the destination's name only when the sink is detached, in the format the clock ran at.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../hbe/FileSizeLimit.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvaudiodevice/AudioOutput.h"

namespace {

namespace fs = std::filesystem;

/// Frame i of channel c: a ramp, once `playing` is set; nothing before.
class Ramp : public zvaudiodevice::AudioOutputCallback {
public:
    // Read inside RenderOutput, which a started clock can call while the test's own thread goes
    // on; atomic keeps that read well defined.
    std::atomic<bool> playing{false};
    // Carries the frame number from one callback to the next, so the ramp runs on across period
    // borders and a frame's value in the file follows from its position alone.
    int64_t next = 0;
    // Returns the number of frames written. Before playing is set it returns 0 and leaves next
    // alone, so the ramp's frame 0 is the first one really played.
    int32_t RenderOutput(float* const* channels, int32_t channelCount, int32_t frames) override
    {
        if (!playing.load())
            return 0;
        for (int32_t i = 0; i < frames; ++i, ++next)
            for (int32_t c = 0; c < channelCount; ++c)
                channels[c][i] = float(c + 1) * 0.001f * float(next % 1000);
        return frames;
    }
};

// Reads the whole file as it is on disk at this moment; a file that can't be opened gives an empty
// vector.
std::vector<unsigned char> Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian value, as RIFF files store them: bytes 80 BB 00 00 give 0xBB80, or 48000.
// Nothing checks the range, so the callers assert the file's size first.
uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Gives each test its own folder and the ramp as output callback, then undoes the process-wide
// settings it touched.
class AudioOutputSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs apart. Removing the folder first clears
        // what an earlier run with the same id may have left.
        folder_ = fs::temp_directory_path() / ("hv-sink-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        zvaudiodevice::SetOutputCallback(&ramp_);
        zvaudiodevice::SetFramesPerCallback(256);
    }
    void TearDown() override
    {
        // The order matters: the clock stops before the sink and callback are taken away, the
        // callback is cleared before ramp_ dies with the fixture, and the folder goes last because
        // detaching the sink may still write in it.
        zvaudiodevice::StopClock();
        zvaudiodevice::DetachOutputSink();
        zvaudiodevice::SetOutputCallback(nullptr);
        zvaudiodevice::SetFramesPerCallback(512);
        const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        zvaudiodevice::InstallDevice(&device);
        fs::remove_all(folder_);
    }
    static void UseRate(float rate)
    {
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = rate;
        zvaudiodevice::InstallDevice(&device);
    }

    fs::path folder_;
    Ramp ramp_;
};

TEST_F(AudioOutputSink, TheOldFileStaysWholeUntilTheSinkEndsThenTheWaveIsComplete)
{
    UseRate(48000);
    const fs::path out = folder_ / "out.wav";
    { std::ofstream(out) << "the old take"; }
    const std::vector<unsigned char> old = Bytes(out);
    ASSERT_TRUE(zvaudiodevice::AttachOutputSink(out.string()));
    ramp_.playing = true;
    // Ten periods of the 256 frames set in SetUp make 2560 frames.
    zvaudiodevice::RunClockPeriods(10);
    EXPECT_EQ(zvaudiodevice::GetOutputSinkFrameCount(), 2560);
    EXPECT_EQ(Bytes(out), old) << "a run killed now leaves the old file";

    std::string error;
    ASSERT_TRUE(zvaudiodevice::DetachOutputSink(&error)) << error;
    const std::vector<unsigned char> b = Bytes(out);
    // The header takes 58 bytes: 12 for RIFF and WAVE, 26 for the format chunk, 12 for fact and 8
    // for the data chunk's head. The samples add 2560 frames of two 4-byte floats, 20480 bytes, so
    // the file has 20538.
    ASSERT_EQ(b.size(), 58u + 2560u * 2u * 4u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte head, here 20530.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(U32(b, 16), 18u) << "the format chunk holds the extension's size";
    EXPECT_EQ(U16(b, 20), 3u) << "float";
    EXPECT_EQ(U16(b, 22), 2u);
    EXPECT_EQ(U32(b, 24), 48000u);
    EXPECT_EQ(U16(b, 34), 32u);
    EXPECT_EQ(U16(b, 36), 0u) << "no extension";
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "fact");
    // The fact chunk counts frames, not single samples, so the two channels don't double it.
    EXPECT_EQ(U32(b, 46), 2560u);
    EXPECT_EQ(std::string(b.begin() + 50, b.begin() + 54), "data");
    EXPECT_EQ(U32(b, 54), 2560u * 8u);
    float sample = 0;
    // A frame is 8 bytes, and the extra 4 step over the left sample. The offset, 9934, is not a
    // multiple of 4, so the float is copied out instead of read through a cast pointer. The ramp
    // wraps at 1000, which gives frame 1234 the step 234.
    std::memcpy(&sample, b.data() + 58 + 8 * 1234 + 4, 4);
    EXPECT_FLOAT_EQ(sample, 0.002f * 234.0f) << "frame 1234, right channel";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

TEST_F(AudioOutputSink, TheFileTakesTheRateTheClockRunsAtWhenItRestartsBeforeAFrame)
{
    UseRate(44100);
    const fs::path out = folder_ / "rate.wav";
    ASSERT_TRUE(zvaudiodevice::AttachOutputSink(out.string()));
    // The document that plays is made after the sink: the device moves to its rate, the clock
    // starts again there.
    ASSERT_EQ(zvaudiodevice::SetSampleRate(48000), zvaudiodevice::kError_None);
    // The ramp isn't playing yet, so this run gives the sink no frame from it and the format is
    // still open to change.
    zvaudiodevice::StartClock();
    zvaudiodevice::StopClock();
    ramp_.playing = true;
    zvaudiodevice::RunClockPeriods(2);
    ASSERT_TRUE(zvaudiodevice::DetachOutputSink());
    const std::vector<unsigned char> b = Bytes(out);
    ASSERT_GE(b.size(), 58u);
    EXPECT_EQ(U32(b, 24), 48000u);
}

TEST_F(AudioOutputSink, AFailedWriteSaysWhyAndLeavesNothingAtTheName)
{
    const fs::path out = folder_ / "full.wav";
    { std::ofstream(out) << "kept"; }
    ASSERT_TRUE(zvaudiodevice::AttachOutputSink(out.string()));
    ramp_.playing = true;
    std::string error;
    {
        // The file-size limit stands in for a full disk.
        const hbetest::FileSizeLimit limit(4096);
        // Eight periods hold 2048 frames, 16384 bytes of samples, well past the 4096 allowed. The
        // detach stays inside this block so that it, too, runs under the limit; it is the call
        // that reports the failure.
        zvaudiodevice::RunClockPeriods(8);
        EXPECT_FALSE(zvaudiodevice::DetachOutputSink(&error));
    }
    EXPECT_NE(error.find("full.wav"), std::string::npos) << error;
    EXPECT_NE(error.find("large"), std::string::npos) << "the cause: " << error;
    const std::vector<unsigned char> kept = Bytes(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
}

TEST_F(AudioOutputSink, APipeOrAFolderIsRefusedForPlayingAndRecording)
{
    const fs::path fifo = folder_ / "fifo.wav";
    // Opening a pipe for writing normally waits for a reader, and none exists here, so a late
    // refusal would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, folder_}) {
        SCOPED_TRACE(path.string());
        std::string error;
        EXPECT_FALSE(zvaudiodevice::AttachOutputSink(path.string(), &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        // Emptied so that the first message can't satisfy the second check.
        error.clear();
        EXPECT_FALSE(zvaudiodevice::SetInputFile(path.string(), &error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
}

TEST_F(AudioOutputSink, AStopEndsTheClockWithoutWaitingOutItsPeriod)
{
    // At this speed one period lasts well over an hour: a stop that slept it out would hang here.
    const double speed = zvaudiodevice::GetClockSpeed();
    // 256 frames at 44100 Hz last about 5.8 ms; divided by 1e-6 that is some 5800 seconds.
    zvaudiodevice::SetClockSpeed(1e-6);
    const uint64_t before = zvaudiodevice::GetPeriodCount();
    zvaudiodevice::StartClock();
    // The time limit turns a clock that never counts a period into a failed check instead of an
    // endless loop.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (zvaudiodevice::GetPeriodCount() == before && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    EXPECT_GT(zvaudiodevice::GetPeriodCount(), before) << "the clock ran its first period";
    zvaudiodevice::StopClock();
    EXPECT_FALSE(zvaudiodevice::IsClockRunning());
    // A period is counted when it begins, not when it ends, and the stop must not let a second one
    // start.
    EXPECT_EQ(zvaudiodevice::GetPeriodCount(), before + 1) << "the stop came inside the first period";
    // TearDown doesn't restore the speed, so the test does it here.
    zvaudiodevice::SetClockSpeed(speed);
}

} // namespace
