#pragma once
// The asset of a multitrack session: the back end's multitrack sequence and the text the session
// file stores as its format description. Other assets (the session's media) can be registered
// with it, since it is also an asset container. The multitrack document owns it and reaches its
// sequence through it. Main thread, like every asset.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"
#include "Asset/AssetContainer.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {
class MultitrackSequence;
}

namespace app {

class MultitrackAsset : public Asset, public AssetContainer {
public:
    /// The asset of an existing session file: a stereo 44100 Hz sequence named after the full path
    /// (the session opener configures it), no metadata.
    static boost::intrusive_ptr<MultitrackAsset> Create(const boost::intrusive_ptr<AssetSpecifier>& specifier);
    /// The asset of a new session: a sequence in the layout and rate, named after the file name of
    /// the specifier's path, and new metadata made ready for use at the rate. Without a sequence
    /// when the rate or the layout cannot make one.
    static boost::intrusive_ptr<MultitrackAsset> CreateNew(const boost::intrusive_ptr<AssetSpecifier>& specifier,
                                                           int32_t sampleRate,
                                                           const std::vector<zvmediatypes::AudioChannelDescription>& layout);
    /// No specifier, no sequence, no metadata.
    MultitrackAsset();

    // Asset.
    const zvcore::utility::Guid& GetType() const override;
    /// The sequence's; 0 without one.
    int64_t GetDuration() const override;
    /// The sequence's; a default-constructed format without one.
    void GetAudioFormat(hbe::AudioFormat& format) const override;
    bool HasAudio() const override;
    /// The session's first video track begins with a video clip.
    bool HasVideo() const override;
    /// A player of the session's mix, marked multitrack; null without a sequence.
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override;

    /// A new reference; null only for a default-constructed asset.
    boost::intrusive_ptr<hbe::MultitrackSequence> GetMultitrackSequence() const;

    const zvcore::UTF16String& GetFormatDescription() const { return formatDescription_; }
    void SetFormatDescription(const zvcore::UTF16String& description) { formatDescription_ = description; }
    /// Back to the text every new session gets, "Orvane Halvern <version> Multitrack Session",
    /// built once per process.
    void ResetFormatDescription();

    /// The sample type recordings into the session are written with (24-bit until set).
    pliox::AudioSampleType GetBitDepth() const { return bitDepth_; }
    /// Stores the type for the document and hands it to the sequence's sample type.
    void SetBitDepth(pliox::AudioSampleType type);

private:
    ~MultitrackAsset() override;

    // saved
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence_;
    zvcore::UTF16String formatDescription_;
    pliox::AudioSampleType bitDepth_ = pliox::kAudioSampleType_24Bit;
};

} // namespace app
