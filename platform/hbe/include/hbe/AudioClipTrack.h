#pragma once
// A track of audio clips: an audio track that is also the container of its clips. It can be armed
// for recording, monitor its input, and play a pre-rendered file of its mix in place of its clips.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioTrack.h"
#include "hbe/ClipContainer.h"
#include "hbe/ModelSignal.h"

namespace hbe {

namespace afs {
class VirtualAudioFile;
}

class AudioClipTrack : public AudioTrack, public ClipContainer {
public:
    /// (new state, track), after the change. Main thread.
    using RecordArmedStateChangedSignal = ModelSignal<void(bool, AudioClipTrack*)>;

    /// An empty track in `format`, on no group.
    static boost::intrusive_ptr<AudioClipTrack> Create(const AudioFormat& format, const zvcore::UTF16String& name);
    /// A copy of the track's settings and routing with a full clone of each clip; same id (the
    /// group gives a duplicate a new one when it takes it).
    boost::intrusive_ptr<AudioClipTrack> Clone() const;

    bool IsArmedForRecord() const { return armed_; }
    /// Fires the record-arm signal when the state changes.
    void ArmForRecord(bool armed);
    RecordArmedStateChangedSignal& GetRecordArmedStateChangedSignal() { return armedChanged_.Get(); }
    /// The format the track's next recording is written in; the track's own until set.
    AudioFormat GetRecordingFormat() const { return recordingFormatSet_ ? recordingFormat_ : GetAudioFormat(); }
    void SetRecordingFormat(const AudioFormat& format)
    {
        recordingFormat_ = format;
        recordingFormatSet_ = true;
    }

    /// Full monitoring plays the input through the track; meters-only shows it on the meters.
    bool IsInputMonitoring() const { return monitoring_ && !metersOnly_; }
    bool IsInputMonitoringForMetersOnly() const { return monitoring_ && metersOnly_; }
    void SetInputMonitoring(bool monitoring, bool metersOnly);

    /// The file that plays in place of the track's clips; null for none. Set through the sequence.
    boost::intrusive_ptr<afs::VirtualAudioFile> GetPreRenderedFile() const;

    bool AcceptsClip(const Clip& clip) const override;
    Track* GetContainerTrack() override { return this; }

protected:
    /// Both mark the pre-render dirty: a file rendered before plays the old clips or rack.
    void ClipsChanged() override { SetPreRenderDirtyState(true); }
    void RenderedAudioChanged() override { SetPreRenderDirtyState(true); }

private:
    friend class MultitrackSequence;

    AudioClipTrack(const AudioFormat& format, const zvcore::UTF16String& name);
    AudioClipTrack(const AudioClipTrack& other);
    ~AudioClipTrack() override;

    void SetPreRenderedFile(const boost::intrusive_ptr<afs::VirtualAudioFile>& file);

    bool armed_ = false;
    bool monitoring_ = false;
    bool metersOnly_ = false;
    boost::intrusive_ptr<afs::VirtualAudioFile> preRendered_;
    LazyModelSignal<void(bool, AudioClipTrack*)> armedChanged_;
    AudioFormat recordingFormat_;
    bool recordingFormatSet_ = false;
};

} // namespace hbe
