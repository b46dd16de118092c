#pragma once
// The asset of an audio-CD layout: the back end's CD sequence, whose tracks, duration and disc
// text the CD document reads. Its audio is always what a disc holds; it has no player of its own.
// Main thread, like every asset.

#include <boost/intrusive_ptr.hpp>

#include "Asset/Asset.h"

namespace hbe {
class CDSequence;
}

namespace app {

class CDAsset : public Asset {
public:
    /// The asset of a layout file: an empty layout without a name.
    static boost::intrusive_ptr<CDAsset> Create(boost::intrusive_ptr<AssetSpecifier> specifier);
    /// The asset of a new layout with that name, and an empty specifier.
    static boost::intrusive_ptr<CDAsset> CreateNew(const zvcore::UTF16String& name);
    /// No specifier, no sequence.
    CDAsset();

    // Asset.
    /// The base's name; when that is empty, the layout's name.
    zvcore::UTF16String GetDisplayName(bool withExtension) const override;
    const zvcore::utility::Guid& GetType() const override;
    /// The layout's; 0 without one.
    int64_t GetDuration() const override;
    /// 44100 Hz, 16-bit, stereo, whatever the tracks hold.
    void GetAudioFormat(hbe::AudioFormat& format) const override;
    bool HasAudio() const override;
    /// Always null.
    boost::intrusive_ptr<zvplayer::Player> CreatePlayer() override;

    /// A new reference; null only for a default-constructed asset.
    boost::intrusive_ptr<hbe::CDSequence> GetCDSequence() const;

private:
    ~CDAsset() override;

    // saved
    boost::intrusive_ptr<hbe::CDSequence> sequence_;
};

} // namespace app
