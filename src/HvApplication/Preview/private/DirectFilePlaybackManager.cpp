/*
 * Opens media files through the asset factory's reader and plays them with a player of their own.
 * Asking whether a file is playable and playing it share the same reader step, so both apply the
 * same format limits. PlayFile goes on to wrap the reader in a playback stream and gives the
 * finished player to the base class, which stops the previous preview and starts the new one.
 */
#include "Preview/DirectFilePlaybackManager.h"

#include <set>

#include "Asset/AssetCreationParams.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "hbe/AudioDevicePlaybackStream.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioReaderPrefetchSource.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hbe/MediaReader.h"
#include "zvcore/filesupport/File.h"
#include "zvplayer/AudioDeviceRenderer.h"
#include "zvplayer/Player.h"

namespace app {

DirectFilePlaybackManager& DirectFilePlaybackManager::Get()
{
    static DirectFilePlaybackManager instance;
    return instance;
}

bool DirectFilePlaybackManager::PlayFile(const zvcore::UTF16String& path)
{
    // Each step that can fail comes before SetAndStartPlayer, so a failure leaves the running
    // preview untouched.
    if (!zvcore::filesupport::File(path).Exists())
        return false;
    const boost::intrusive_ptr<hbe::MediaReader> reader = GetMediaReaderForFile(path);
    if (!reader)
        return false;
    boost::intrusive_ptr<zvplayer::Player> player = CreatePlayerForMediaReader(reader);
    if (!player)
        return false;
    SetAndStartPlayer(std::move(player));
    return true;
}

bool DirectFilePlaybackManager::IsFilePlayable(const zvcore::UTF16String& path)
{
    // The name tests come first and spare opening a reader for files they already rule out.
    if (!zvcore::filesupport::File(path).Exists() || IsFileOnBlackList(path))
        return false;
    return GetMediaReaderForFile(path) != nullptr;
}

// Both limits are included: 6000 and 192000 pass, 5999 and 192001 do not. The sequence preview
// applies this test too.
bool DirectFilePlaybackManager::IsFormatPlayable(const hbe::AudioFormat& format) const
{
    const int rate = format.GetSampleRate();
    return format.GetChannelCount() != 0 && rate >= 6000 && rate <= 192000;
}

bool DirectFilePlaybackManager::IsFileOnBlackList(const zvcore::UTF16String& path) const
{
    // Built once, then only read: safe from the browser's workers.
    static const std::set<zvcore::UTF16String> blackList{u".ses", u".hvsx", u".xml", u".omf",
                                                         u".pk",  u".pkf",  u".zip", u".txt"};
    // The entries start with a dot, so the extension is fetched with its dot: `take.txt` gives
    // `.txt` and is found, `take.wav` is not.
    return blackList.count(zvcore::filesupport::File(path).GetExtension(true)) != 0;
}

void DirectFilePlaybackManager::Terminate() { DeactivatePlayer(false); }

// Null when no reader can be made or its format is outside the limits, so callers need only one
// test.
boost::intrusive_ptr<hbe::MediaReader> DirectFilePlaybackManager::GetMediaReaderForFile(const zvcore::UTF16String& path)
{
    // CreateReader needs a place for its messages; the decision here rests on the reader alone.
    hbe::ExtendedErrorInfo warnings;
    AssetCreationParams params;
    params.SetParametersForBrowsing();
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier());
    specifier->SetPath(path);
    boost::intrusive_ptr<hbe::MediaReader> reader = PlioxAssetFactory::CreateReader(specifier, params, warnings);
    if (!reader || !IsFormatPlayable(reader->GetAudioFormat()))
        return nullptr;
    return reader;
}

// `reader` must not be null; PlayFile checks it before the call.
boost::intrusive_ptr<zvplayer::Player> DirectFilePlaybackManager::CreatePlayerForMediaReader(
    boost::intrusive_ptr<hbe::MediaReader> reader)
{
    const hbe::AudioFormat format = reader->GetAudioFormat();
    const double rate = format.GetSampleRate();
    // A second test, on the output side: a file that IsFilePlayable accepts can still be refused
    // here when its rate cannot be rendered.
    if (!zvplayer::AudioDeviceRenderer::Instance().CanBeRendered(static_cast<float>(rate)))
        return nullptr;
    const int64_t length = reader->GetDuration();
    // The file is the stream's only source.
    hbe::AudioDevicePlaybackStream::Sources sources{new hbe::AudioReaderPrefetchSource(reader)};
    boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    // The stream gets the file's own rate and channel count.
    const boost::intrusive_ptr<hbe::AudioDevicePlaybackStream> stream(new hbe::AudioDevicePlaybackStream(
        rate, zvplayer::AudioDeviceRenderer::kMaxProcessingBlockSize, std::move(sources), length,
        format.GetChannelCount(), true));
    // The play range follows the duration the stream reports, not the reader's length passed to
    // it.
    const int64_t duration = stream->GetDuration();
    player->SetMasterPlaybackStream(stream);
    player->SetStartTime(0);
    player->SetEndTime(duration);
    player->SetPlayRange(0, duration);
    // The stop at the end is what makes the base class remove the player.
    player->SetStopAtEndTime(true);
    player->SetSyncStreamingStateToMasterClock(true);
    return player;
}

} // namespace app
