#include "SessionTrackEdits.h"

#include <map>

#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hvhost {

bool AddTrackOrBus(SessionEdit& edit, const Words& words)
{
    const bool bus = words[0] == "add-bus";
    const std::map<std::string, zvmediatypes::AudioChannelLayout> layouts = {
        {"mono", zvmediatypes::CreateMonoChannelLayout()},
        {"stereo", zvmediatypes::CreateStereoChannelLayout()},
        {"5.1", zvmediatypes::CreateBroadcast51ChannelLayout()},
    };
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = edit.Session()->GetMultitrackSequence();
    zvmediatypes::AudioChannelLayout layout = sequence->GetAudioFormat().GetChannelLayout();
    size_t first = 1;
    if (words.size() > 1 && words[1].find('=') == std::string::npos) {
        const auto found = layouts.find(words[1]);
        if (found == layouts.end())
            return edit.Usage();
        layout = found->second;
        first = 2;
    }
    std::map<std::string, std::string> options;
    if (!edit.Options(words, first, {"at"}, options))
        return false;
    int index = edit.Session()->GetTrackInsertionPosition();
    if (options.count("at")) {
        // The new track takes the row given: it goes before the track there. Below the master
        // there is no place for it.
        const SessionEdit::TrackPtr there = edit.TrackOfRow(options["at"]);
        if (!there)
            return false;
        index = there->GetIndex();
    }
    if (index < 0)
        return edit.Fail("the session has no place for a track");
    const bool posted = edit.Posted(words[0], [&] {
        if (bus)
            edit.Session()->InsertBusTrack(index, layout);
        else
            edit.Session()->InsertAudioClipTrack(index, layout);
    });
    if (posted)
        edit.PrintTracks();
    return posted;
}

bool RemoveTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() > 2)
        return edit.Usage();
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = edit.Session()->GetMultitrackSequence()->GetAudioTrackGroup();
    SessionEdit::TrackPtr track;
    if (words.size() == 2) {
        if (!(track = edit.TrackOfRow(words[1])))
            return false;
    } else {
        const auto selection = edit.Session()->GetTrackSelectionManager()->GetSelection();
        if (selection.empty())
            return edit.Fail("no track is selected");
        track = selection.back();
    }
    if (track == group->GetMasterTrack())
        return edit.Fail("the master cannot be removed");
    if (!dynamic_cast<hbe::AudioClipTrack*>(track.get()) && !dynamic_cast<hbe::BusTrack*>(track.get()))
        return edit.Fail("only clip tracks and buses can be removed");
    const bool posted = edit.Posted("remove-track", [&] {
        if (words.size() == 1)
            edit.Session()->RemoveSelectedTracks();
        else if (auto* clipTrack = dynamic_cast<hbe::AudioClipTrack*>(track.get()))
            edit.Session()->RemoveAudioClipTrack(clipTrack);
        else
            edit.Session()->RemoveBusTrack(dynamic_cast<hbe::BusTrack*>(track.get()));
    });
    if (posted)
        edit.PrintTracks();
    return posted;
}

} // namespace hvhost
