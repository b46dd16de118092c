#pragma once
// Media files made by the tests: sound files through the sound-file library, containers with
// MPEG-4 video and AAC audio through the libraries' own encoders.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mediatest {

/// Sample i of channel c of every generated file: a quiet sine, different per channel.
float Signal(int c, int64_t i, int rate = 48000);

/// A sound file of the library's format word (major | subtype), `frames` frames of Signal.
bool WriteSoundFile(const std::string& path, int format, int channels, int rate, int64_t frames);

/// The same with sample i of channel c given by `value(i, c)`.
bool WriteSoundFile(const std::string& path, int format, int channels, int rate, int64_t frames,
                    const std::function<float(int64_t, int)>& value);

/// A sound file read whole: its interleaved samples as floats and what its header says.
struct SoundFile {
    std::vector<float> samples;
    int64_t frames = 0;
    int channels = 0; ///< 0: it could not be read
    int rate = 0;
    int format = 0; ///< the library's format word

    /// The samples channel by channel.
    std::vector<std::vector<float>> Planes() const;
};

SoundFile ReadSoundFile(const std::string& path);

/// Empty when the sound file has `channels` channels of `frames` frames and sample i of channel c
/// is exactly value(i, c); else what differs first.
std::string SamplesDiffer(const std::string& path, int channels, int64_t frames,
                          const std::function<float(int64_t, int)>& value);

struct ContainerSpec {
    const char* muxer = "mp4"; ///< the libraries' muxer name: mp4, mov, matroska, avi, ipod, adts
    int videoFrames = 300;     ///< 0: no video; 640 x 360 at 30000/1001
    bool audio = true;         ///< stereo 48 kHz AAC as long as the video (10 s without video)
    int64_t audioFrames = 0;   ///< another length of audio, in frames
};

bool WriteContainer(const std::string& path, const ContainerSpec& spec);

/// Frames of audio the containers carry: the video's length at 48 kHz.
int64_t ContainerAudioFrames(const ContainerSpec& spec);

} // namespace mediatest
