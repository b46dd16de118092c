/*
 * Backs an asset with a CD sequence, which supplies its duration and its fallback name. Both
 * factories set the specifier and the sequence after construction, so the accessors that use the
 * sequence also cope with having none.
 */
#include "Asset/CDAsset.h"

#include "Asset/AssetSpecifier.h"
#include "Constants/TypeIdentifiers.h"
#include "hbe/AudioFormat.h"
#include "hbe/CDSequence.h"
#include "zvplayer/Player.h"

namespace app {

boost::intrusive_ptr<CDAsset> CDAsset::Create(boost::intrusive_ptr<AssetSpecifier> specifier)
{
    boost::intrusive_ptr<CDAsset> asset(new CDAsset);
    asset->SetAssetSpecifier(std::move(specifier));
    asset->sequence_ = new hbe::CDSequence(zvcore::UTF16String());
    return asset;
}

boost::intrusive_ptr<CDAsset> CDAsset::CreateNew(const zvcore::UTF16String& name)
{
    boost::intrusive_ptr<CDAsset> asset(new CDAsset);
    asset->SetAssetSpecifier(new AssetSpecifier);
    asset->sequence_ = new hbe::CDSequence(name);
    return asset;
}

CDAsset::CDAsset() = default;
CDAsset::~CDAsset() = default;

// The base class's name wins; the sequence's name is used only when that one is empty.
zvcore::UTF16String CDAsset::GetDisplayName(bool withExtension) const
{
    zvcore::UTF16String name = Asset::GetDisplayName(withExtension);
    if (name.empty() && sequence_)
        name = sequence_->GetName();
    return name;
}

const zvcore::utility::Guid& CDAsset::GetType() const { return kCDAssetID; }

int64_t CDAsset::GetDuration() const { return sequence_ ? sequence_->GetDuration() : 0; }

// The format is fixed and does not depend on the sequence. The sample type is set last because the
// assignment replaces the whole object.
void CDAsset::GetAudioFormat(hbe::AudioFormat& format) const
{
    format = hbe::AudioFormat::CreateAudioFormat(zvmediatypes::CreateStereoChannelLayout(), hbe::CDSequence::kSampleRate);
    format.SetSampleType(pliox::kAudioSampleType_16Bit);
}

bool CDAsset::HasAudio() const { return true; }

// Callers must expect null, as this asset supplies no player.
boost::intrusive_ptr<zvplayer::Player> CDAsset::CreatePlayer() { return nullptr; }

boost::intrusive_ptr<hbe::CDSequence> CDAsset::GetCDSequence() const { return sequence_; }

} // namespace app
