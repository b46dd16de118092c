/*
 * Arms clip tracks and drives the transport through a punch-in recording of one range. A recording
 * needs the session as the active document, a track armed with an input and a stopped player, and
 * these are checked before the time line or the transport is touched. The main thread's queue is
 * then run until the play head has passed the range's end. New clips are told apart by comparing
 * the rows with the set of clips noted before the start.
 */
#include "SessionRecordEdits.h"

#include <chrono>
#include <set>
#include <string>

#include "CommandRunner.h"
#include "TransportEdits.h"
#include "Asset/AssetSpecifier.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace hvhost {

bool ArmTrack(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3 || (words[2] != "on" && words[2] != "off"))
        return edit.Usage();
    const SessionEdit::TrackPtr row = edit.TrackOfRow(words[1]);
    if (!row)
        return false;
    const auto track = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(row);
    if (!track)
        return edit.Fail("row " + words[1] + " is no clip track");
    const bool on = words[2] == "on";
    // Port -1 stands for no input. A port is looked up only when arming, and one the track already
    // has is kept; with no port to offer, the track is still armed and the line prints input -1.
    if (on && track->GetInputPortID() == -1) {
        const zvaudiodevice::PortList inputs = zvaudiodevice::GetPortList(true, true);
        if (!inputs.empty() && *inputs.begin())
            edit.Session()->AssignAudioTrackInput(track, (*inputs.begin())->GetID());
    }
    track->ArmForRecord(on);
    edit.Out() << u"  " << zvcore::UTF8to16(words[1]) << (on ? u" armed, input " : u" disarmed, input ")
               << track->GetInputPortID() << zvcore::endl;
    return true;
}

bool RecordRange(SessionEdit& edit, const Words& words)
{
    int64_t start = 0;
    int64_t length = 0;
    if (words.size() != 3 || !edit.Time(words[1], start) || !edit.Time(words[2], length) || start < 0 ||
        length < 1)
        return edit.Usage();
    const SessionEdit::SessionPtr& session = edit.Session();
    if (app::DocumentManager::Get().GetActiveDocument() != session)
        return edit.Fail("the session is not the active document");
    bool armed = false;
    // An armed track counts only when it also has an input port, so arming without a device does
    // not get past this check.
    for (const SessionEdit::TrackPtr& row : edit.Rows())
        if (const auto* track = dynamic_cast<const hbe::AudioClipTrack*>(row.get()))
            armed = armed || (track->IsArmedForRecord() && track->GetInputPortID() != -1);
    if (!armed)
        return edit.Fail("no track is armed with an input (arm ROW on)");
    app::Transport& transport = app::Transport::Get();
    const boost::intrusive_ptr<zvplayer::Player> player = transport.GetPlayer();
    if (!player || !player->IsStopped())
        return edit.Fail("the transport is busy or has no player");

    // Clip addresses serve as identities here: a clip whose address is not in this set after the
    // recording is reported as made by it.
    std::set<const hbe::Clip*> before;
    for (const SessionEdit::TrackPtr& row : edit.Rows())
        for (const SessionEdit::ClipPtr& clip : SessionEdit::ClipsOf(row))
            before.insert(clip.get());
    // The time line reaches past the range, as the session grows while one records.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    if (sequence && sequence->GetDuration() < start + length)
        sequence->SetDuration(start + length);
    // The same range is given to the session, the player and the transport before Record is
    // called, so the play head starts at the range's start.
    session->SetTimeSelection(start, length, app::kCTISync_Always, true);
    player->SetPosition(start);
    transport.SetStartTime(start);
    transport.SetSelectionRange(start, length, true);
    if (!transport.Record())
        return edit.Fail("refused by the transport (it cannot record now)");
    // A session's recording runs on to the session's end (or past it): the range's end stops it
    // here. The bound only guards against a stuck device.
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    // The end is exclusive: start 48000 and length 96000 give 144000, and the wait is over once
    // the position is 144000 or more.
    const int64_t end = start + length;
    // The wait also ends when the player stops by itself. Running the queue here keeps main thread
    // work going while the verb blocks.
    const bool reached = queue.RunUntil([&player, end] { return player->IsStopped() || player->GetPosition() >= end; },
                                        std::chrono::minutes(10));
    // The stop is sent after a timed-out wait too, so the verb does not return with the transport
    // still asked to record.
    if (!player->IsStopped())
        transport.Stop();
    // Stopping is not immediate, so up to 30 seconds more are given for it. The clips are listed
    // only after the player has really stopped.
    if (!reached || !queue.RunUntil([&player] { return player->IsStopped(); }, std::chrono::seconds(30)))
        return edit.Fail("the recording did not reach the end of the range");
    Settle();
    // Failures gathered for the active session while recording turn the verb into a failure before
    // any clip is listed.
    if (const std::string failures = TakeFailuresOfActiveSession(); !failures.empty())
        return edit.Fail(failures);

    int made = 0;
    int row = 0;
    for (const SessionEdit::TrackPtr& track : edit.Rows()) {
        ++row;
        int index = 0;
        for (const SessionEdit::ClipPtr& clip : SessionEdit::ClipsOf(track)) {
            // Old clips are counted as well, so the printed pair is the clip's T:C name: one new
            // clip after two old ones on row 3 prints as 3:3.
            ++index;
            if (before.count(clip.get()))
                continue;
            ++made;
            edit.Out() << u"  made " << row << u":" << index << u" start " << static_cast<long long>(clip->GetStartTime())
                       << u" end " << static_cast<long long>(clip->GetEndTime());
            // The file is printed only when the clip is an audio clip and its document, asset and
            // specifier are all there; otherwise the line ends after the clip's extent.
            const auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip);
            if (const app::DocumentUtils::WaveDocumentPtr document = audio ? app::DocumentUtils::GetWaveDocumentForAudioSourceSequenceClip(audio) : nullptr)
                if (const auto asset = document->GetWaveAsset())
                    if (const auto specifier = asset->GetAssetSpecifier())
                        edit.Out() << u" file \"" << specifier->GetPath() << u"\"";
            edit.Out() << zvcore::endl;
        }
    }
    edit.Out() << u"  recorded " << made << (made == 1 ? u" clip" : u" clips") << zvcore::endl;
    return true;
}

} // namespace hvhost
