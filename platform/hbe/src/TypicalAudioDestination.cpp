/*
 * Appends blocks of planar audio to a virtual audio file and feeds the same samples to optional
 * peak channels. Blocks must arrive in order without gaps, because the next position is derived
 * from the file's present length. A refused or failed block returns false and leaves a text for
 * the caller.
 */
#include "hbe/TypicalAudioDestination.h"

#include <string>
#include <vector>

#include "VirtualAudioFileImpl.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"

namespace hbe {

TypicalAudioDestination::TypicalAudioDestination(const boost::intrusive_ptr<afs::VirtualAudioFile>& file,
                                                 const std::vector<boost::intrusive_ptr<pk::PeakChannel>>& peaks,
                                                 int64_t start)
    : file_(file), peaks_(peaks), start_(start)
{
}

TypicalAudioDestination::TypicalAudioDestination(const boost::intrusive_ptr<afs::VirtualAudioFile>& file, int64_t start)
    : file_(file), start_(start)
{
}

TypicalAudioDestination::~TypicalAudioDestination() = default;

int TypicalAudioDestination::GetChannelCount() const { return file_ ? file_->GetFormat().GetChannelCount() : 0; }

zvcore::UTF16String TypicalAudioDestination::GetErrorText() const { return error_; }

bool TypicalAudioDestination::WriteAudio(int64_t position, int64_t count, const float* const* channels)
{
    if (!file_) {
        error_ = u"There is no file to write the audio to.";
        return false;
    }
    // Positions count from start_, not from the beginning of the file: with a start of 1000 and
    // 500 samples stored, the next block must be at 1500.
    const int64_t expected = start_ + file_->GetSampleCount();
    if (position != expected || count < 0 || (count > 0 && !channels)) {
        error_ = u"Audio must be written to the file front to back (at " + zvcore::UTF8to16(std::to_string(expected)) +
                 u", not " + zvcore::UTF8to16(std::to_string(position)) + u").";
        return false;
    }
    const int n = GetChannelCount();
    std::vector<float> interleaved(size_t(count) * size_t(n));
    float* out = interleaved.data();
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < n; ++c)
            *out++ = channels[c][i];
    if (!detail::AppendInterleaved(*file_, interleaved.data(), count)) {
        error_ = file_->GetErrorText();
        return false;
    }
    // Fed only after the append succeeded, so the peaks do not run ahead of the file. Null entries
    // and those beyond the file's channels are skipped.
    for (size_t c = 0; c < peaks_.size() && c < size_t(n); ++c)
        if (peaks_[c])
            peaks_[c]->AddSamples(channels[c], count);
    return true;
}

} // namespace hbe
