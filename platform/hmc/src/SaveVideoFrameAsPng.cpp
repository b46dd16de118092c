/*
 * Encodes a frame to PNG in memory and only then opens a save, so a frame that cannot be encoded
 * never touches the destination. The bytes go to the save's temporary file, and Commit follows
 * only after a complete write and close. Bad input, encoder errors and a std::exception thrown
 * while saving come back as false.
 */
#include "hmc/SaveVideoFrameAsPng.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "hbe/VideoFrameContent.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvplayer/VideoFrame.h"

namespace hmc {

namespace {

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Without O_CREAT the file has to exist already; O_TRUNC empties it first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before any byte was written is no error: the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    return ::close(fd) == 0;
}

} // namespace

bool SaveVideoFrameAsPng(zvplayer::VideoFrame*& frame, const zvcore::UTF16String& path)
{
    if (!frame || !frame->GetData() || path.empty())
        return false;
    zvplayer::VideoFrameData& data = *frame->GetData();
    const zvmediatypes::VideoFrameHeader* header = data.GetVideoFrameHeader();
    if (!header)
        return false;
    std::vector<uint8_t> png;
    std::string error;
    if (!hbe::EncodePng(*header, data.GetVideoFrameBaseAddress(), png, error))
        return false;
    try {
        zvcore::filesupport::SafeSave save{zvcore::filesupport::File(path)};
        if (!WriteAll(save.GetTempFile().NativePath(), png))
            return false; // the save removes its temporary file; the old file stays
        save.Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace hmc
