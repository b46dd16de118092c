#pragma once
// The device's input. Its frames are read by whoever records, on the clock thread inside the
// output callback, in step with the frames played: the frames of the input file in order (from
// its first frame), silence once it has no more or without one. The input is there when the
// current device has input channels or an input file is set; otherwise it counts as the null
// input device.

#include <cstdint>
#include <string>

namespace zvaudiodevice {

/// Feeds the input from a WAV (or any file libsndfile reads), from its first frame. False, with
/// the reason, when it cannot be read. Any thread but the clock's.
bool SetInputFile(const std::string& path, std::string* error = nullptr);
/// Back to silence (the device's own input, or none).
void ClearInputFile();
/// Channels the input gives: the file's, else the current device's input channels (0: none).
int32_t GetInputChannelCount();
/// Frames read from the input file so far.
int64_t GetInputFramesRead();

/// Clock thread only: the next `frames` frames into `channelCount` planes. Channels the input
/// lacks, and frames past its end, are silence. Allocates nothing.
void ReadInputFrames(float* const* planes, int32_t channelCount, int32_t frames);

/// Whether the input (`input` true) or output direction has no device behind it: no channels,
/// and for the input no input file either.
bool IsNullAudioDevice(bool input);
/// Opens the current device again (its description as installed); an error code when there is
/// no current device, 0 otherwise.
int32_t ReloadCurrentDevice();
/// Whether the direction can be used: it is not the null device.
bool IsAudioDeviceWorking(bool input);

} // namespace zvaudiodevice
