#pragma once
// The output device's clock. While it runs, a thread of its own asks the installed callback for
// a period of frames every period of real time (faster by the clock-speed factor); what the
// callback produces can go to a WAV file (the sink). The callback runs on the clock thread: it
// must allocate nothing and never wait on a lock another thread holds.

#include <cstdint>
#include <string>

namespace zvaudiodevice {

class AudioOutputCallback {
public:
    virtual ~AudioOutputCallback() = default;
    /// Fills `frames` samples of each of `channelCount` planes (silence where nothing plays) and
    /// returns how many of the first frames belong to a running pass: those go to the sink.
    virtual int32_t RenderOutput(float* const* channels, int32_t channelCount, int32_t frames) = 0;
};

/// Installs the callback (null: none). Returns once the clock thread no longer uses the one it
/// replaces, so the caller may then let it go. Any thread but the clock's.
void SetOutputCallback(AudioOutputCallback* callback);
AudioOutputCallback* GetOutputCallback();

/// Frames asked for per period (default 512; 1 to 16384).
void SetFramesPerCallback(int32_t frames);
int32_t GetFramesPerCallback();
/// How much faster than real time the clock runs (default 1; above 0).
void SetClockSpeed(double factor);
double GetClockSpeed();

/// Starts and stops the clock thread. It runs at the current device's rate and output channel
/// count (stereo at 44100 Hz without a device).
void StartClock();
void StopClock();
bool IsClockRunning();
/// Runs `count` periods at once on the calling thread, as the clock would (the clock must be
/// stopped): for tests and benchmarks that drive the device themselves.
void RunClockPeriods(int32_t count);
/// Periods run since the process started.
uint64_t GetPeriodCount();

/// Sends what the callback produces to a 32-bit float WAV file through a ring and a writer thread.
/// The file takes the rate and output channel count the clock runs at when it (re)starts before a
/// frame came. It is written under a temporary name beside `path` and takes its name only when
/// the sink is detached: the file at `path` stays whole until then. False, with the reason, when
/// `path` names something other than a regular file or the file cannot be made.
bool AttachOutputSink(const std::string& path, std::string* error = nullptr);
/// Writes what is left, completes the header and renames the file to its name; false, with the
/// cause, when writing failed, frames were lost because the writer fell behind, or the format
/// changed under it: nothing is then left at the name, and its old file is as it was. Nothing
/// without a sink.
bool DetachOutputSink(std::string* error = nullptr);
/// Frames handed to the sink so far.
int64_t GetOutputSinkFrameCount();

} // namespace zvaudiodevice
