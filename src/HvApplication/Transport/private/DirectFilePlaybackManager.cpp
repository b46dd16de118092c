/*
 * Holds the reader, player and path of a single file preview in one process-wide instance.
 * PlayFile creates the new reader and player before it touches the running preview, so a failed
 * request leaves that preview as it was. The three members are set together on success and cleared
 * together in Terminate.
 */
#include "Transport/DirectFilePlaybackManager.h"

#include <set>

#include "hbe/AudioFormat.h"
#include "hbe/MediaReader.h"
#include "zvcore/filesupport/File.h"
#include "zvplayer/Player.h"

namespace app {

DirectFilePlaybackManager::DirectFilePlaybackManager() = default;
DirectFilePlaybackManager::~DirectFilePlaybackManager() = default;

DirectFilePlaybackManager& DirectFilePlaybackManager::Get()
{
    static DirectFilePlaybackManager instance;
    return instance;
}

bool DirectFilePlaybackManager::PlayFile(const zvcore::UTF16String& path)
{
    boost::intrusive_ptr<hbe::MediaReader> reader = hbe::MediaReader::OpenAudioFile(zvcore::UTF16to8(path));
    if (!reader)
        return false;
    boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    if (!player)
        return false;
    // Reached only when both new objects exist; it stops the old player before its reference is
    // overwritten below.
    Terminate();
    reader_ = std::move(reader);
    player_ = std::move(player);
    path_ = path;
    // Started: the output device takes it from here.
    player_->SetState(zvplayer::Player::kState_StartPending);
    return true;
}

boost::intrusive_ptr<zvplayer::Player> DirectFilePlaybackManager::GetPlayer() const { return player_; }

zvcore::UTF16String DirectFilePlaybackManager::GetFilePath() const { return path_; }

bool DirectFilePlaybackManager::IsFormatPlayable(const hbe::AudioFormat& format) const
{
    // Both ends of the range count: 6000 and 192000 pass, 5999 and 192001 fail, and zero channels
    // fail at any rate.
    const int rate = format.GetSampleRate();
    return format.GetChannelCount() != 0 && rate >= 6000 && rate <= 192000;
}

bool DirectFilePlaybackManager::IsFileOnBlackList(const zvcore::UTF16String& path) const
{
    // Built once, then only read: safe from the browser's workers.
    static const std::set<zvcore::UTF16String> blackList{u".ses", u".hvsx", u".xml", u".omf",
                                                         u".pk",  u".pkf",  u".zip", u".txt"};
    return blackList.count(zvcore::filesupport::File(path).GetExtension(true)) != 0;
}

void DirectFilePlaybackManager::Terminate()
{
    // The player is stopped while the reader is still held; only then are the references dropped.
    if (player_)
        player_->StopSynchronous(true, true);
    player_.reset();
    reader_.reset();
    path_.clear();
}

} // namespace app
