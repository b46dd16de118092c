#pragma once
// The audio of a channel group from a start position on, limited to the spectral region of the
// sequence the channels belong to (its spectral edit range, time by Hz, or its mask's cells;
// inverted, the range's other frequencies), as one interface both to read from and to write to:
// reads give the region's content only, and what is written takes the place of that content,
// the rest of the audio kept, before it goes on to the final destination. A reverse through it
// reverses the selected frequencies alone.
//
// The blocks, the region and the rate are captured when it is made (main thread). The region's
// content is worked out in the frequency domain by PrepareToRead (on the compute threads, into a
// temporary file) before the reads; a region holding every frequency is the audio itself. Over
// about a frame at each end of the region's time the content fades in and out, as in every
// windowed STFT edit; what is written there still adds up with the rest to the audio.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/BasicIAudioInterface.h"
#include "hbe/BasicOAudioInterface.h"

namespace hbe {

class AudioSourceChannelGroupSpectralInterface : public BasicIAudioInterface, public BasicOAudioInterface {
public:
    /// The group's channels in key order become channels 0, 1, ... With `processed` the audio
    /// would be read through the sequence's processing, which this back end does not have: the
    /// reads and writes then fail.
    AudioSourceChannelGroupSpectralInterface(const AudioSourceChannelGroup& channels, int64_t start, bool processed);
    ~AudioSourceChannelGroupSpectralInterface() override;

    /// Where the audio goes once the region's content has been replaced: its positions are those
    /// written here plus `positionOffset`.
    void SetFinalAudioDestination(const boost::intrusive_ptr<BasicOAudioInterface>& destination,
                                  int64_t positionOffset);

    int GetChannelCount() const override;
    int64_t GetStart() const override;
    /// The shortest channel's frames from the start (0 when the start lies past it).
    int64_t GetLength() const override;
    /// Works out the region's content over [start, start + length).
    bool PrepareToRead(int64_t length, const std::function<bool()>& isCancelled,
                       const std::function<void(float)>& progress, zvcore::UTF16String& error) override;
    /// The region's content; silence outside the prepared range. False before PrepareToRead
    /// succeeded or for a channel outside the interface.
    bool ReadChannel(int channel, int64_t position, int64_t count, float* destination) const override;
    /// `count` frames at `position` put in place of the region's content there (prepared first
    /// over the rest of the channels when nothing was), handed on to the final destination. False
    /// without one, or when it fails.
    bool WriteAudio(int64_t position, int64_t count, const float* const* channels) override;
    zvcore::UTF16String GetErrorText() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
