#pragma once
// A peak file: the peaks of a media file read in place, kept beside the run so that opening the
// file again needs no scan. It names the file (its path, device, inode, size and modification
// time) and its audio (channels, rate, frames) and holds the minimum and maximum of every block of
// `blockSize` frames of every channel. A file whose fields do not all match the media file as it
// is now is ignored.
//
// The form, little-endian: "HVPK", version (u32), path length (u32) and UTF-8 path, device, inode
// (u64), size, modification time in nanoseconds (i64), channels, rate (u32), frames (i64), block
// size (u32), block count (u64), then for each block and each channel its minimum and maximum
// (f32), then a checksum of all the bytes before it (u64). The reader checks every field and
// length against the bytes it is given, and the checksum: a file a crash left cut or damaged is
// refused (and the media file scanned again), as is a file of another version.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hbe/MediaReader.h"
#include "zvcore/UTF16String.h"

namespace hbe::pk {

struct PeakFile {
    /// The largest file read.
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    std::string sourcePath; ///< UTF-8
    FileIdentity identity;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t frames = 0;
    int64_t blockSize = 0;
    /// For each block (ceil(frames / blockSize) of them), for each channel: minimum, maximum.
    std::vector<float> values;

    /// Rounds up without adding to `frames`, which a damaged header may set near the largest value.
    int64_t GetBlockCount() const
    {
        return blockSize > 0 && frames > 0 ? frames / blockSize + (frames % blockSize != 0 ? 1 : 0) : 0;
    }

    /// False, with the reason, for bytes that are not a whole, consistent peak file.
    static bool Read(std::string_view bytes, PeakFile& out, std::string* why = nullptr);
    /// The bytes of the file (for a PeakFile whose values fit its fields).
    std::string Write() const;

    /// Reads the file at the path (UTF-8); false, with the reason, as Read or when it cannot be read.
    static bool Load(const std::string& path, PeakFile& out, std::string* why = nullptr);
    /// The same without holding the values whole: once every byte is checked, `accept(header)`
    /// is given the fields (no values) and says whether to go on; then `take(first, values)` is
    /// handed the values of blocks [first, first + values.size() / (2 * channels)) a piece at a
    /// time, in order. False, with the reason, as Load, or when not accepted; a piece found
    /// changed since the check (the file written over in place meanwhile) is not handed over and
    /// makes it false, the pieces before it having been handed over.
    using ValueTaker = std::function<void(int64_t first, const std::vector<float>& values)>;
    static bool Load(const std::string& path, const std::function<bool(const PeakFile& header)>& accept,
                     const ValueTaker& take, std::string* why = nullptr);
    /// Writes the file by safe save, making its folder; false, with the reason, when it cannot.
    bool Save(const std::string& path, std::string* why = nullptr) const;
    /// The same with the values handed over a piece at a time instead of held in `values`:
    /// `piece(first, count, out)` fills `out` with those of blocks [first, first + count), false
    /// when it cannot (the old file then stays).
    using ValuePieces = std::function<bool(int64_t first, int64_t count, std::vector<float>& out)>;
    bool Save(const std::string& path, const ValuePieces& piece, std::string* why = nullptr) const;

    /// Where a media file's peak file is kept unless told otherwise: the "Peaks" folder of the
    /// application's temporary folder, named by a hash of the media file's path.
    static std::string GetDefaultPath(const std::string& sourcePath);
};

} // namespace hbe::pk
