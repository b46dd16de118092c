#pragma once
// The output stage of a track, a send or a clip: the channels it hands on (its audio format) and
// whether it sums them to mono first. It has no parameters.

#include "hbe/AudioComponent.h"
#include "hbe/AudioFormat.h"

namespace hbe {

class AudioOutputComp : public AudioComponent {
public:
    static constexpr char16_t kIdentifier[] = u"hbe.Output";

    static boost::intrusive_ptr<AudioOutputComp> Create(const AudioFormat& format);
    boost::intrusive_ptr<AudioOutputComp> Clone() const;

    const AudioFormat& GetAudioFormat() const { return format_; }
    void SetAudioFormat(const AudioFormat& format) { format_ = format; }
    bool IsSumToMono() const { return sumToMono_; }
    void SetSumToMono(bool sum) { sumToMono_ = sum; }

    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

private:
    explicit AudioOutputComp(const AudioFormat& format) : format_(format) {}
    AudioFormat format_;
    bool sumToMono_ = false;
};

} // namespace hbe
