#pragma once
// Previews media files straight from disk, without opening them as documents: the media browser
// asks it what can be previewed, a console command plays a file through it.

#include <boost/intrusive_ptr.hpp>

#include "Preview/SimplePlaybackManager_Base.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AudioFormat;
class MediaReader;
} // namespace hbe

namespace app {

class DirectFilePlaybackManager : public SimplePlaybackManager_Base {
public:
    static DirectFilePlaybackManager& Get();

    /// Plays the file from its start to its end, ending any preview under way first. False, with
    /// the running preview left alone, when no file is there, it cannot be read as playable media
    /// or its rate cannot be rendered. The black list is not asked. Main thread.
    bool PlayFile(const zvcore::UTF16String& path);
    /// The file exists, is not on the black list and reads as media of a playable format.
    bool IsFilePlayable(const zvcore::UTF16String& path);

    /// At least one channel and a sample rate from 6000 to 192000 Hz. Any thread.
    bool IsFormatPlayable(const hbe::AudioFormat& format) const;
    /// The file's extension, with its dot and in its own case, is one that is never previewed
    /// (session, project, archive and text files). Any thread.
    bool IsFileOnBlackList(const zvcore::UTF16String& path) const;

    /// Stops any preview and lets its player go; the manager stays usable.
    void Terminate();

private:
    DirectFilePlaybackManager() = default;

    boost::intrusive_ptr<hbe::MediaReader> GetMediaReaderForFile(const zvcore::UTF16String& path);
    boost::intrusive_ptr<zvplayer::Player> CreatePlayerForMediaReader(boost::intrusive_ptr<hbe::MediaReader> reader);
};

} // namespace app
