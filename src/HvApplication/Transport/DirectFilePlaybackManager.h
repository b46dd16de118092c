#pragma once
// Previews files without opening them as documents.

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include "zvcore/UTF16String.h"

namespace hbe {
class AudioFormat;
class MediaReader;
} // namespace hbe
namespace zvplayer {
class Player;
}

namespace app {

class DirectFilePlaybackManager : private boost::noncopyable {
public:
    static DirectFilePlaybackManager& Get();
    ~DirectFilePlaybackManager();

    /// Makes a reader and a player for the file at `path` and starts the player, replacing any
    /// preview under way. False, with the running preview left alone, when no file is there or it
    /// cannot be read as media.
    bool PlayFile(const zvcore::UTF16String& path);
    /// The preview's player; empty when nothing is previewed.
    boost::intrusive_ptr<zvplayer::Player> GetPlayer() const;
    /// The file being previewed; empty when nothing is.
    zvcore::UTF16String GetFilePath() const;

    /// At least one channel and a sample rate from 6000 to 192000 Hz. Any thread.
    bool IsFormatPlayable(const hbe::AudioFormat& format) const;
    /// The file's extension, with its dot and in its own case, is one that is never previewed
    /// (session, project, archive and text files). Any thread.
    bool IsFileOnBlackList(const zvcore::UTF16String& path) const;

    /// Stops any preview and releases its player.
    void Terminate();

private:
    DirectFilePlaybackManager();

    boost::intrusive_ptr<hbe::MediaReader> reader_;
    boost::intrusive_ptr<zvplayer::Player> player_;
    zvcore::UTF16String path_;
};

} // namespace app
