/*
 * Ties the peaks gathered during a write to the finished file through its device, inode, size and
 * modification time, so the last write must come before the save.
 */
#include "pk/WrittenPeaks.h"

#include <sys/stat.h>

namespace hbe::pk {

bool DescribeWrittenFile(const std::string& path, int channels, int32_t rate, int64_t frames, PeakFile& file)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    file.sourcePath = path;
    file.identity.device = uint64_t(st.st_dev);
    file.identity.inode = uint64_t(st.st_ino);
    file.identity.size = int64_t(st.st_size);
    // Seconds and nanoseconds make one count: 2 s and 5 ns give 2000000005.
    file.identity.modifiedNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    file.channels = channels;
    file.sampleRate = rate;
    file.frames = frames;
    file.blockSize = GetBestBlockSize(rate);
    return true;
}

bool SaveWrittenPeaks(const WrittenPeaks& peaks, const std::string& path, const std::string& peakPath, int32_t rate)
{
    PeakFile file;
    // Completeness is tested first, so peaks with frames still missing never reach the disk.
    if (!peaks.Complete() || !DescribeWrittenFile(path, peaks.Channels(), rate, peaks.Frames(), file))
        return false;
    return file.Save(peakPath, [&peaks](int64_t first, int64_t count, std::vector<float>& out) {
        return peaks.Piece(first, count, out);
    });
}

} // namespace hbe::pk
