/*
 * Backs an asset with a multitrack sequence and answers questions of duration, format, video and
 * playback from it. The two factories differ in what they start with: Create uses a stereo layout
 * and a default rate and attaches no metadata, while CreateNew takes both from the caller and
 * attaches fresh metadata. Without a sequence the accessors fall back to zero, a default format,
 * false or null.
 */
#include "Asset/MultitrackAsset.h"

#include "Asset/AssetSpecifier.h"
#include "Constants/TypeIdentifiers.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "hbe/AppConstants.h"
#include "hbe/AudioFormat.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/NewPlayerFactory.h"
#include "zvcore/filesupport/File.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

// Used by Create alone; CreateNew passes the caller's rate to both the metadata and the sequence.
constexpr int kDefaultSessionSampleRate = 44100;

const zvcore::UTF16String& DefaultFormatDescription()
{
    // Built on first use, after the dictionary is loaded; a later change of language does not reach it.
    static const zvcore::UTF16String description = zvcore::utility::ReplaceInString(
        GetLocString("$$$/app/MultitrackAsset/MultitrackFormatDescription=Orvane Halvern @0 Multitrack Session"),
        hbe::AppConstants::GetMajorMinor(0));
    return description;
}

} // namespace

boost::intrusive_ptr<MultitrackAsset> MultitrackAsset::Create(const boost::intrusive_ptr<AssetSpecifier>& specifier)
{
    boost::intrusive_ptr<MultitrackAsset> asset(new MultitrackAsset);
    asset->SetAssetSpecifier(specifier);
    asset->sequence_ = hbe::MultitrackSequence::Create(specifier ? specifier->GetPath() : zvcore::UTF16String(),
                                                       zvmediatypes::CreateStereoChannelLayout(),
                                                       kDefaultSessionSampleRate);
    return asset;
}

boost::intrusive_ptr<MultitrackAsset>
MultitrackAsset::CreateNew(const boost::intrusive_ptr<AssetSpecifier>& specifier, int32_t sampleRate,
                           const std::vector<zvmediatypes::AudioChannelDescription>& layout)
{
    boost::intrusive_ptr<MultitrackAsset> asset(new MultitrackAsset);
    asset->SetAssetSpecifier(specifier);
    boost::intrusive_ptr<Metadata> metadata(new Metadata);
    // Starts from an empty resource list, since a new session has no file to read metadata from.
    metadata->Initialize({}, false);
    metadata->SetReadyForUse(sampleRate);
    asset->SetMetadata(metadata);
    // The sequence is named after the file name part of the path; with no specifier the name is
    // empty.
    const zvcore::UTF16String name =
        specifier ? zvcore::filesupport::File(specifier->GetPath()).GetName() : zvcore::UTF16String();
    asset->sequence_ = hbe::MultitrackSequence::Create(name, layout, sampleRate);
    return asset;
}

MultitrackAsset::MultitrackAsset() { ResetFormatDescription(); }

MultitrackAsset::~MultitrackAsset() = default;

const zvcore::utility::Guid& MultitrackAsset::GetType() const { return kMultitrackAssetID; }

int64_t MultitrackAsset::GetDuration() const { return sequence_ ? sequence_->GetDuration() : 0; }

void MultitrackAsset::GetAudioFormat(hbe::AudioFormat& format) const
{
    format = sequence_ ? sequence_->GetAudioFormat() : hbe::AudioFormat();
}

// True even for a session with no sequence or no clips.
bool MultitrackAsset::HasAudio() const { return true; }

// Looks only at the first clip of video track 0. If that clip is not a VideoClip the answer is
// false, even when a later one is.
bool MultitrackAsset::HasVideo() const
{
    if (!sequence_)
        return false;
    boost::intrusive_ptr<hbe::VideoClipTrack> track = sequence_->GetVideoTrackGroup()->GetVideoClipTrack(0);
    // The order matters: the track must exist and be non-empty before ClipBegin() may be
    // dereferenced.
    return track && !track->Empty() && dynamic_cast<const hbe::VideoClip*>(track->ClipBegin()->get()) != nullptr;
}

boost::intrusive_ptr<zvplayer::Player> MultitrackAsset::CreatePlayer()
{
    if (!sequence_)
        return nullptr;
    boost::intrusive_ptr<zvplayer::Player> player = hbe::NewPlayerFactory::Create(sequence_);
    // The factory's result is checked before it is marked as multitrack, so a null player is
    // passed on to the caller.
    if (player)
        player->SetMultitrack(true);
    return player;
}

boost::intrusive_ptr<hbe::MultitrackSequence> MultitrackAsset::GetMultitrackSequence() const { return sequence_; }

void MultitrackAsset::ResetFormatDescription() { formatDescription_ = DefaultFormatDescription(); }

// The type is remembered even when there is no sequence to apply it to.
void MultitrackAsset::SetBitDepth(pliox::AudioSampleType type)
{
    bitDepth_ = type;
    if (sequence_)
        sequence_->SetSampleType(type);
}

} // namespace app
