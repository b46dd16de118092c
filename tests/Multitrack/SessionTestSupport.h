#pragma once
// Sessions, tracks, clips and clip groups made for the tests of the multitrack document.

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <boost/intrusive_ptr.hpp>

#include "Asset/AssetSpecifier.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/threads/Threads.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace sessiontest {

using SessionPtr = boost::intrusive_ptr<app::MultitrackDocument>;
using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

/// The path of a session file named `name` in a folder of this test program's own (new sessions
/// make their folders beside it), removed when the program ends.
inline std::u16string SessionPath(const std::u16string& name = u"Mix.hvsx")
{
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("hv-sessions-" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return (folder.path / std::filesystem::path(name)).u16string();
}

/// A new stereo session at 48 kHz, `duration` long, without default tracks. Sessions open side by
/// side in the document manager need names of their own.
inline SessionPtr NewSession(int64_t duration = 0, const std::u16string& name = u"Mix.hvsx")
{
    zvcore::threads::RegisterMainThread();
    SessionPtr session = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(SessionPath(name)), 48000,
                                                            zvmediatypes::CreateStereoChannelLayout(), false);
    session->GetMultitrackSequence()->SetDuration(duration);
    return session;
}

/// A stereo clip track put at the real index (past the end: above the master).
inline TrackPtr AddTrack(const SessionPtr& session, int index = 1000)
{
    TrackPtr track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Track");
    session->GetMultitrackSequence()->InsertAudioClipTrack(track, index, false);
    return track;
}

/// A clip over [start, end) of the track playing `source` (none: an offline clip).
inline ClipPtr AddClip(const SessionPtr& session, const TrackPtr& track, int64_t start, int64_t end,
                       boost::intrusive_ptr<hbe::AudioSourceSequence> source = nullptr)
{
    ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(start, end, 0,
                                                            hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000),
                                                            std::move(source));
    session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false);
    return clip;
}

/// Which of the track's fader, mute, output stage and equaliser are made, by those names.
inline std::vector<std::string> MadeStages(const TrackPtr& track)
{
    std::vector<std::string> made;
    if (track->PeekFaderComp())
        made.push_back("fader");
    if (track->PeekMuteComp())
        made.push_back("mute");
    if (track->PeekOutputComp())
        made.push_back("output");
    if (track->PeekEQComp())
        made.push_back("eq");
    return made;
}

/// The clips selected and grouped, as a person groups them; the group of the first.
inline boost::intrusive_ptr<app::ClipGroup> SelectAndGroup(const SessionPtr& session,
                                                           const std::vector<app::MultitrackDocument::ClipPtr>& clips)
{
    session->GetClipSelectionManager()->ReplaceSelection(clips, true);
    session->GroupSelectedClips();
    boost::intrusive_ptr<app::ClipGroup> group;
    session->GetGroupFromClip(clips.front(), group);
    return group;
}

} // namespace sessiontest
