#pragma once
// The audio coming in from an input: the caller (the device's thread, a test, a benchmark) feeds
// it frames of 32-bit float samples. While the stream of a recording player listens to it, each
// buffer pushed is written to the pass's file at once, on the pushing thread, and handed to the
// stream on the main thread, which puts it into its sequence. Between recordings pushed frames go
// nowhere.
//
// Thread-safe: push from any thread; the stream attaches and detaches on the main thread.

#include <cstdint>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {

class AudioFileInterface;
class PlayerAudioFileInterface;

class AudioInputSource : public zvcore::utility::RefCountedObject {
public:
    /// An input of the format's rate and channel layout; null for a format without channels, with
    /// more than 256, or without a rate above 0.
    static boost::intrusive_ptr<AudioInputSource> Create(const AudioFormat& format);
    ~AudioInputSource() override;

    AudioFormat GetAudioFormat() const;

    /// Writes `count` frames, one buffer per channel of the format, to the recording's file and
    /// posts them to the listening stream. False (nothing kept) while nothing records from the
    /// input, for a bad argument, or when the file cannot be written (then the frames written
    /// before stay).
    bool PushFrames(const float* const* channels, int64_t count);
    /// Whether a recording listens now.
    bool IsRecording() const;

    /// Where the running recording writes: a PlayerAudioFileInterface; null between recordings.
    boost::intrusive_ptr<AudioFileInterface> GetAudioFileInterface() const;

    /// For the recording stream: from now on pushed frames go to the interface's file, and
    /// `deliver` (file frame of the first, count) is posted to the main thread for each buffer,
    /// in the order of the frames. Replaces a recording attached before.
    void AttachRecording(boost::intrusive_ptr<PlayerAudioFileInterface> file,
                         boost::function<void(int64_t, int64_t)> deliver);
    /// Ends that recording, when it is the one attached: later frames go nowhere. Buffers already
    /// posted are still delivered.
    void DetachRecording(const boost::intrusive_ptr<PlayerAudioFileInterface>& file);

private:
    explicit AudioInputSource(const AudioFormat& format);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
