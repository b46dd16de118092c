/*
 * Edits tracks by row or by selection, in two styles. Adding, removing, duplicating, colouring and
 * renaming go through edit.Posted, and those that change the track list's layout or names print
 * the tracks afterwards. Routing, sends and the metronome call the session directly and then read
 * the state back, since a request may be refused without a sign; the verb succeeds only if the
 * state matches. Arguments and the kind of track are checked before the session is changed.
 */
#include "SessionTrackEdits.h"

#include <map>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Undo/MultiUndoer.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hvhost {

bool AddTrackOrBus(SessionEdit& edit, const Words& words)
{
    // One function serves both verbs, and the first word tells them apart. It is also the name
    // given to the posted edit.
    const bool bus = words[0] == "add-bus";
    const std::map<std::string, zvmediatypes::AudioChannelLayout> layouts = {
        {"mono", zvmediatypes::CreateMonoChannelLayout()},
        {"stereo", zvmediatypes::CreateStereoChannelLayout()},
        {"5.1", zvmediatypes::CreateBroadcast51ChannelLayout()},
    };
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = edit.Session()->GetMultitrackSequence();
    // The sequence's own layout is the default when none is named.
    zvmediatypes::AudioChannelLayout layout = sequence->GetAudioFormat().GetChannelLayout();
    size_t first = 1;
    // A second word without `=` must be a layout, so an unknown one is a usage error. `add-bus
    // at=3` has no layout word: options are then read from word 1, and otherwise from word 2.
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
    // Without `at` the session picks the place. A negative index, from here or from the track
    // found below, means that there is none.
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
    // A named row is used as it is; otherwise the last selected track stands for the selection in
    // the checks below.
    if (words.size() == 2) {
        if (!(track = edit.TrackOfRow(words[1])))
            return false;
    } else {
        const auto selection = edit.Session()->GetTrackSelectionManager()->GetSelection();
        if (selection.empty())
            return edit.Fail("no track is selected");
        track = selection.back();
    }
    // The master is tested first so that it gets its own message and not the general one about
    // kinds.
    if (track == group->GetMasterTrack())
        return edit.Fail("the master cannot be removed");
    if (!dynamic_cast<hbe::AudioClipTrack*>(track.get()) && !dynamic_cast<hbe::BusTrack*>(track.get()))
        return edit.Fail("only clip tracks and buses can be removed");
    // The form without a row goes to the session's own removal of the selection, while a named
    // track goes to the call for its kind. The last branch can rely on a bus, because the checks
    // above let only clip tracks and buses through.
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

bool DuplicateTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() > 2)
        return edit.Usage();
    // Duplication works on the selection, so a named row first replaces it. That change of
    // selection remains even when the track then turns out to be of a kind that cannot be
    // duplicated.
    if (words.size() == 2) {
        const SessionEdit::TrackPtr track = edit.TrackOfRow(words[1]);
        if (!track)
            return false;
        edit.Session()->GetTrackSelectionManager()->ReplaceSelection({track}, true);
    }
    const auto selection = edit.Session()->GetTrackSelectionManager()->GetSelection();
    if (selection.empty())
        return edit.Fail("no track is selected");
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = edit.Session()->GetMultitrackSequence()->GetAudioTrackGroup();
    // The last selected track is the one checked, against the same kinds that removal allows.
    if (selection.back() == group->GetMasterTrack() ||
        (!dynamic_cast<hbe::AudioClipTrack*>(selection.back().get()) && !dynamic_cast<hbe::BusTrack*>(selection.back().get())))
        return edit.Fail("only clip tracks and buses can be duplicated");
    const bool posted = edit.Posted("duplicate-track", [&] { edit.Session()->DuplicateSelectedTrack(); });
    if (posted)
        edit.PrintTracks();
    return posted;
}

bool TrackHue(SessionEdit& edit, const Words& words)
{
    double hue = 0;
    if (words.size() != 3 || !ParseNumber(words[2], hue))
        return edit.Usage();
    // Written as a negated range so that a value that is not a number fails too, since both
    // comparisons are then false. 0 and 360 are both allowed.
    if (!(hue >= 0.0 && hue <= 360.0))
        return edit.Fail("the hue must be 0 to 360 degrees");
    const SessionEdit::TrackPtr track = edit.TrackOfRow(words[1]);
    if (!track)
        return false;
    return edit.Posted("track-hue", [&] { edit.Session()->ChangeTrackHue(track, hue); });
}

namespace {

/// The row's audio track; null (having failed) for another row or kind.
boost::intrusive_ptr<hbe::AudioTrack> AudioTrackOfRow(SessionEdit& edit, const std::string& word)
{
    const SessionEdit::TrackPtr track = edit.TrackOfRow(word);
    // TrackOfRow's null is passed on without a message here; only a row of the wrong kind adds
    // one.
    if (!track)
        return nullptr;
    auto* audio = dynamic_cast<hbe::AudioTrack*>(track.get());
    if (!audio)
        edit.Fail("row " + word + " is no audio track");
    return audio;
}

/// A routing number: -1 (none) up to the largest 32-bit value.
bool ParseRoute(const std::string& word, int& value)
{
    // Parsed in 64 bits and checked before narrowing, so 2147483648 is refused instead of wrapping
    // to a negative number.
    int64_t parsed = 0;
    if (!ParseInteger(word, parsed) || parsed < -1 || parsed > INT32_MAX)
        return false;
    value = int(parsed);
    return true;
}

} // namespace

bool RouteTrack(SessionEdit& edit, const Words& words)
{
    int value = 0;
    if (words.size() != 4 || !ParseRoute(words[3], value))
        return edit.Usage();
    const std::string& what = words[2];
    // The word is checked before the row is looked up, which lets the last branch below stand for
    // `input` without a further test.
    if (what != "output" && what != "port" && what != "input")
        return edit.Usage();
    const boost::intrusive_ptr<hbe::AudioTrack> track = AudioTrackOfRow(edit, words[1]);
    if (!track)
        return false;
    app::MultitrackDocument& session = *edit.Session();
    // Each kind of route is compared with its own getter. -1 is compared like any other number, so
    // clearing a route succeeds only when the track then reports -1.
    bool taken = false;
    if (what == "output") {
        session.AssignAudioTrackOutput(track, value);
        taken = track->GetOutputTrackID() == value;
    } else if (what == "port") {
        session.AssignAudioTrackOutputPort(track, value);
        taken = track->GetOutputPortID() == value;
    } else {
        session.AssignAudioTrackInput(track, value);
        taken = track->GetInputPortID() == value;
    }
    if (!taken)
        return edit.Fail("the session refused to route row " + words[1] + " " + what + " " + words[3]);
    edit.PrintTrackDetails();
    return true;
}

bool AssignSend(SessionEdit& edit, const Words& words)
{
    int index = 0, destination = 0, sideChain = 0;
    if (words.size() != 5 || !ParseRoute(words[2], index) || !ParseRoute(words[3], destination) ||
        !ParseRoute(words[4], sideChain))
        return edit.Usage();
    const boost::intrusive_ptr<hbe::AudioTrack> track = AudioTrackOfRow(edit, words[1]);
    if (!track)
        return false;
    // ParseRoute lets -1 through because it means none for a destination, but an index must name a
    // real send. Both limits are therefore tested here, before the index is used.
    if (index < 0 || index >= hbe::AudioTrack::GetMaxSends())
        return edit.Fail("the send index must be 0 to " + std::to_string(hbe::AudioTrack::GetMaxSends() - 1));
    edit.Session()->AssignAudioSend(track, index, destination, sideChain);
    const boost::intrusive_ptr<hbe::AudioSendComp> send = track->GetAudioSendComp(index);
    // A negative destination asks for the send to go away, so success means that there is no send
    // left at this index. Otherwise the send must exist and match in both numbers: for destination
    // 3 and side chain -1, a send to track 3 with another side chain slot counts as refused.
    const bool taken = destination < 0 ? !send : send && send->GetDestinationTrackID() == destination &&
                                                     send->GetSideChainSlot() == sideChain;
    if (!taken)
        return edit.Fail("the session refused send " + words[2] + " of row " + words[1] + " to track " + words[3]);
    edit.Out() << u"  send " << index << u" of row " << zvcore::UTF8to16(words[1]) << u" to track " << destination
               << u" side chain " << sideChain << zvcore::endl;
    return true;
}

bool RenameTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() < 3)
        return edit.Usage();
    const SessionEdit::TrackPtr track = edit.TrackOfRow(words[1]);
    if (!track)
        return false;
    // The rest of the line is the name, with its words joined by single spaces.
    std::string name = words[2];
    for (size_t i = 3; i < words.size(); ++i)
        name += " " + words[i];
    const boost::intrusive_ptr<app::MultitrackDocument>& session = edit.Session();
    const bool posted = edit.Posted("rename-track", [&] {
        // The action is created inside the posted step and handed to the undoer, which makes the
        // new name one that can be undone. When either the action or the undoer is null, nothing
        // is posted here.
        const auto action = app::MultitrackSequenceEditor::Create(session->GetMultitrackSequence())
                                ->CreateSetTrackNameAction(track, zvcore::UTF8to16(name));
        if (action && session->GetUndoer())
            session->GetUndoer()->PostAction(action);
    });
    if (posted)
        edit.PrintTracks();
    return posted;
}

bool Metronome(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
        return edit.Usage();
    const bool on = words[1] == "on";
    edit.Session()->SetMetronomeEnabled(on, true);
    // The setting is read back because a session without a metronome cannot take it. Asking such a
    // session for `off` succeeds if it already reports off.
    if (edit.Session()->GetMetronomeEnabled() != on)
        return edit.Fail("the session has no metronome");
    edit.Out() << u"  metronome " << zvcore::UTF8to16(words[1]) << zvcore::endl;
    edit.PrintTracks();
    return true;
}

} // namespace hvhost
