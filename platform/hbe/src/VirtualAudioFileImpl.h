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
#include "pk/FilePeaks.h"

namespace hbe {

class AudioFileRegion;

namespace detail {

/// A temporary file on disk, shared by every VirtualAudioFile over it in this process (one rebuilt
/// from recovery data while the one that wrote it still lives), so that it is deleted with the
/// last of them, when asked, and never under another's feet. Known to the file system by its
/// path while it lives.
struct TemporaryFileOnDisk {
    TemporaryFileOnDisk(std::string canonicalPath, FileIdentity id) : path(std::move(canonicalPath)), identity(id) {}
    ~TemporaryFileOnDisk();
    TemporaryFileOnDisk(const TemporaryFileOnDisk&) = delete;
    TemporaryFileOnDisk& operator=(const TemporaryFileOnDisk&) = delete;

    const std::string path;
    const FileIdentity identity; // device and inode
    std::atomic<bool> autoDelete{true};
    std::shared_ptr<pk::FilePeaks> peaks; // set with the format, before the file is shared
};

} // namespace detail

struct afs::VirtualAudioFile::Impl {
    std::string path;                          // UTF-8
    boost::intrusive_ptr<MediaReader> reader;  // files read in place
    std::shared_ptr<detail::TemporaryFileOnDisk> disk; // temporary files
    std::shared_ptr<pk::FilePeaks> peaks;      // made with the format; the disk file's for temporary files
    // Set once the source's peak file at its default path gave every peak: saving them there again
    // would write the same file.
    std::atomic<bool> peakFileHoldsAll{false};
    AudioFormat format;
    bool formatSet = false;
    bool adopted = false;                      // rebuilt over a file written before: no new header
    bool quiet = false;                        // takes no more frames
    int64_t headerBytes = 0;
    std::atomic<int64_t> frames{0};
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
    /// A file over a temporary file written before, as the disk object knows it: its header is read
    /// and must hold the format; it has `frames` frames, which the file on disk must hold.
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeAdopted(std::shared_ptr<TemporaryFileOnDisk> disk,
                                                                   const AudioFormat& format, int64_t frames,
                                                                   zvcore::UTF16String* errorText);
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeInPlace(const std::string& path,
                                                                   boost::intrusive_ptr<MediaReader> reader);
    /// A file over a media file the back end wrote (a bounce, a pre-render): read in place, and
    /// deleted with the last file object over it once SetAutoDeleteFileOnDisk(true) asks so.
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeRendered(const std::string& path,
                                                                    boost::intrusive_ptr<MediaReader> reader);
    /// A file that only names a path (a render that failed before its file could be read): no
    /// format, no frames, never written, never deleted.
    static boost::intrusive_ptr<afs::VirtualAudioFile> MakeNamed(const std::string& path);
};

/// Reads frames [start, start + count) of every channel into the planes; silence and false for
/// what cannot be read.
bool ReadVirtualFile(const afs::VirtualAudioFile& file, int64_t start, int64_t count, float* const* planes);
/// Appends interleaved frames (count * channels floats) to a temporary file. `planes`, when given,
/// hold the same frames one buffer per channel; the file's peaks are then taken from them.
bool AppendInterleaved(afs::VirtualAudioFile& file, const float* interleaved, int64_t count,
                       const float* const* planes = nullptr);

/// The file system's list of the temporary files alive in the process, by canonical path.
void RegisterTemporaryFile(const std::shared_ptr<TemporaryFileOnDisk>& disk);
std::shared_ptr<TemporaryFileOnDisk> FindTemporaryFile(const std::string& canonicalPath);
void ForgetTemporaryFile(const TemporaryFileOnDisk& disk);

} // namespace detail
} // namespace hbe
