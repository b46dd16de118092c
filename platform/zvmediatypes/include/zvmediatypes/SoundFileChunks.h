#pragma once
// A bounded walk of the chunk headers of a RIFF, RF64 or AIFF file, made before the sound-file
// library reads it: a chunk whose size runs past the end of the file, or a list entry that runs
// past its list, has had that library loop for ever. Before the sound data such a chunk refuses
// the file; after it, the file is cut where that chunk begins, as the end of a recording cut short
// is. A format chunk that gives a sample rate of 0 refuses the file too. Other files pass unchanged.

#include <cstdint>
#include <functional>
#include <string>

namespace zvmediatypes {

struct SoundFileChunkCheck {
    /// False: the file is refused, for the reason in `why` (which also says why a file was cut,
    /// where it says anything).
    bool usable = true;
    std::string why;
    /// The bytes the library is to be given: the file's size, or less where it is cut.
    uint64_t usableSize = 0;
};

/// Reads exactly `count` bytes at `offset` into `destination`; false when they are not all there.
using ChunkByteReader = std::function<bool(uint64_t offset, size_t count, void* destination)>;

/// At most this many chunks are walked; a file of more is refused.
inline constexpr uint32_t kMaxSoundFileChunks = 1u << 16;

/// Walks the chunk headers of the `size` bytes `read` gives.
SoundFileChunkCheck CheckSoundFileChunks(uint64_t size, const ChunkByteReader& read);
/// The same over an open file, read with pread.
SoundFileChunkCheck CheckSoundFileChunks(int fd, uint64_t size);

} // namespace zvmediatypes
