#pragma once
// A WAV file written front to back with the header the file writer writes (AudioFileWriter.h),
// for renders that know their length ahead and write the file they were given: no safe save
// (the caller owns the new file and deletes it when the render fails).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hbe/AudioFileWriter.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/UTF16String.h"

namespace hbe::detail {

class WaveFileStream {
public:
    /// With write-behind, every this many bytes written have their write-out to disk started (not
    /// waited for).
    static constexpr int64_t kWriteBehindBytes = int64_t(8) << 20;

    WaveFileStream();
    /// Closes the file; it stays on disk.
    ~WaveFileStream();
    WaveFileStream(const WaveFileStream&) = delete;
    WaveFileStream& operator=(const WaveFileStream&) = delete;

    /// Makes the file for `frames` frames of `channels` channels at `rate` in the sample type (8,
    /// 16, 24-bit PCM or float): a new file at the path, or an empty one found there; anything
    /// else there is left alone and refused. Past the 4 GB of a RIFF form the file is an RF64
    /// one; a length whose bytes no 64-bit size holds is refused. `channelMask` names the
    /// loudspeakers of a file of more than two channels. `chunks` (metadata, as the file writer
    /// takes them) go into the header before the samples and count in its sizes. False, with why.
    bool Open(const std::string& path, int channels, int rate, pliox::AudioSampleType type, int64_t frames,
              zvcore::UTF16String& error, uint32_t channelMask = 0,
              const std::vector<AudioFileWriteSettings::Chunk>& chunks = {});
    /// Whether Open made (or took) the file on disk.
    bool Made() const;
    /// For a file that is synced once written (a safe save's): the disk takes what is written
    /// behind the writing, so that the sync waits for the last stretch only. Without it the file
    /// stays in the page cache for the system to write when it will.
    void SetWriteBehind(bool writeBehind);
    /// The next `count` frames, one plane per channel, rounded and clipped to the sample type.
    bool Write(const float* const* planes, int64_t count, zvcore::UTF16String& error);
    /// How many samples written so far lay past full scale (clipped in an integer file).
    int64_t Clipped() const;
    /// Closes the file once every frame announced was written. Not synced (a caller replacing a
    /// file syncs through its safe save).
    bool Finish(zvcore::UTF16String& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Why writing `path` failed: a full folder named as such, else the system's reason.
zvcore::UTF16String WriteErrorText(const std::string& path, int error);

} // namespace hbe::detail
