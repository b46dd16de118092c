#pragma once
// What the blocks, the sequences and the operations of the back end use of a virtual audio file
// beyond its public face.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "hbe/MediaReader.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hbe {

class AudioFileRegion;

struct afs::VirtualAudioFile::Impl {
    std::string path;                          // UTF-8
    boost::intrusive_ptr<MediaReader> reader;  // files read in place
    AudioFormat format;
    bool formatSet = false;
    int64_t headerBytes = 0;
    std::atomic<int64_t> frames{0};
    std::atomic<bool> autoDelete{false};
    mutable std::mutex writeMutex;             // appends, the format and the error text
    zvcore::UTF16String error;
    std::mutex regionsMutex;
    std::map<int64_t, std::weak_ptr<AudioFileRegion>> regions;
};

namespace detail {

struct VirtualFileAccess {
    static afs::VirtualAudioFile::Impl& Of(const afs::VirtualAudioFile& file) { return *file.impl_; }
    /// A temporary file at the path (created, with its header) or a file over a reader.
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeTemporary(const std::string& path, const AudioFormat& format,
                                                                     zvcore::UTF16String* errorText);
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeInPlace(const std::string& path,
                                                                   boost::intrusive_ptr<MediaReader> reader);
};

/// Reads frames [start, start + count) of every channel into the planes; silence and false for
/// what cannot be read.
bool ReadVirtualFile(const afs::VirtualAudioFile& file, int64_t start, int64_t count, float* const* planes);
/// Appends interleaved frames (count * channels floats) to a temporary file.
bool AppendInterleaved(afs::VirtualAudioFile& file, const float* interleaved, int64_t count);

} // namespace detail
} // namespace hbe
