/*
 * Queues a session for encoding with a script's preset and reports the outcome as a script event.
 * Both public entry points reduce their input to a list of tracks and hand it to one shared
 * function, which throws at once for a wrong document or preset and otherwise asks the preset for
 * its channel configuration. The answer is passed to the main thread, where the channel counts are
 * compared and the export is started. Document, tracks, preset and paths travel as bound arguments
 * from step to step, so overlapping requests do not share them through members.
 */
#include "Scripting/Encoder/QencServerObject.h"

#include <boost/bind/bind.hpp>

#include "Asset/MultitrackAsset.h"
#include "Export/ExportWithQencHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Encoder/QencEvents.h"
#include "Scripting/Encoder/QencPresetObject.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/events/ScriptEvents.h"

namespace hsc::dom {

namespace {

using zvscripting::ScriptObjectPtr;

const char16_t* const kChannelCountMessage =
    u"The number of channels provided by the selected Orvane Qenc Encoder preset doesn't match the total number of "
    u"channels in the selected tracks.";
// Used only when an export that did start later reports failure; an export refused at the start
// carries the message the exporter filled in instead.
const char16_t* const kQueueFailedMessage = u"Failed to add the document to Orvane Qenc Encoder's queue.";

/// The session of a "MultitrackDocument" proxy; null for any other object. A session no longer
/// open raises the invalid-object error.
boost::intrusive_ptr<app::MultitrackDocument> SessionOf(const ScriptObjectPtr& object)
{
    // A dynamic_cast of a null pointer gives null, so an empty object takes the same path as one
    // of another class. Passing true keeps a closed session apart from both, since it throws
    // instead of returning null.
    const auto* proxy = dynamic_cast<const MultitrackDocumentProxy*>(object.get());
    return proxy ? proxy->GetMultitrackDocumentSharedPtr(true) : nullptr;
}

/// The track of a track object; null for any other entry and for a track that is gone, whose
/// object is invalidated on the way.
boost::intrusive_ptr<hbe::AudioTrack> TrackOf(const ScriptObjectPtr& entry)
{
    auto* proxy = dynamic_cast<AudioTrackProxy*>(entry.get());
    if (!proxy)
        return nullptr;
    // A track can be gone in two ways: with its session still open the proxy invalidates itself
    // and returns null, but with the session closed the lookup throws first. Catching here gives
    // both the same result, so one stale entry does not abort a whole routing list.
    try {
        return proxy->GetAudioTrack(true);
    } catch (const zvscripting::ScriptException&) {
        // Its session is closed: the track is gone with it.
        proxy->Invalidate();
        return nullptr;
    }
}

/// A null entry is one channel.
uint64_t ChannelCountOf(const zvcore::utility::SmallBlockAllocator::vector<boost::intrusive_ptr<hbe::AudioTrack>>& tracks)
{
    uint64_t channels = 0;
    // A stereo track, a null entry and a mono track give 2 + 1 + 1 = 4; an empty list gives 0.
    for (const auto& track : tracks)
        channels += track ? uint64_t(track->GetAudioFormat().GetChannelCount()) : 1;
    return channels;
}

} // namespace

bool QencServerObject::AddMultitrackDocumentToQueue(const ScriptObjectPtr& multitrackDocument,
                                                    const ScriptObjectPtr& preset,
                                                    const zvcore::UTF16String& temporaryFilesDir,
                                                    const zvcore::UTF16String& outputFile)
{
    TrackList tracks;
    // The master track alone stands for the whole mix. If a link in this chain is null the list
    // stays empty; a wrong document object is then refused by the shared function, while a session
    // without a track group goes on with 0 channels into the count comparison.
    if (const boost::intrusive_ptr<app::MultitrackDocument> session = SessionOf(multitrackDocument))
        if (const boost::intrusive_ptr<app::MultitrackAsset> asset = session->GetMultitrackAsset())
            if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset->GetMultitrackSequence())
                if (const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup())
                    tracks.push_back(group->GetMasterTrack());
    return AddMultitrackDocumentToQueueInternal(multitrackDocument, tracks, preset, temporaryFilesDir, outputFile);
}

bool QencServerObject::AddMultitrackDocumentAndRoutingToQueue(const ScriptObjectPtr& multitrackDocument,
                                                              const std::vector<ScriptObjectPtr>& trackRouting,
                                                              const ScriptObjectPtr& preset,
                                                              const zvcore::UTF16String& temporaryFilesDir,
                                                              const zvcore::UTF16String& outputFile)
{
    TrackList tracks;
    tracks.reserve(trackRouting.size());
    // Each entry keeps its place, nulls and repeats included, because the list's order is the
    // routing and a null still takes up one channel. Dropping nulls would shift the later tracks
    // and lower the total.
    for (const ScriptObjectPtr& entry : trackRouting)
        tracks.push_back(TrackOf(entry));
    return AddMultitrackDocumentToQueueInternal(multitrackDocument, tracks, preset, temporaryFilesDir, outputFile);
}

bool QencServerObject::AddMultitrackDocumentToQueueInternal(const ScriptObjectPtr& multitrackDocument,
                                                            const TrackList& tracks, const ScriptObjectPtr& preset,
                                                            const zvcore::UTF16String& temporaryFilesDir,
                                                            const zvcore::UTF16String& outputFile)
{
    const DocumentPtr document = SessionOf(multitrackDocument);
    hmc::qencsupport::Preset::Ptr chosen;
    if (const auto* presetObject = dynamic_cast<const QencPresetObject*>(preset.get()))
        chosen = presetObject->GetPreset();
    // The document is checked before the preset, so a script that passes two wrong objects sees
    // the document error.
    if (!document)
        throw zvscripting::ScriptException("No object of type 'MultitrackDocument' passed as parameter 'multitrackDocument'.");
    if (!chosen)
        throw zvscripting::ScriptException("No object of type 'QencPreset' passed as parameter 'preset'.");
    using boost::placeholders::_1;
    using boost::placeholders::_2;
    // bind stores copies of its arguments, so the track list and paths outlive this call, and the
    // counted pointers keep session and preset alive until the answer. The placeholders take the
    // success flag and the configuration.
    chosen->GetAudioChannelConfiguration(boost::bind(MakeWeakAnswer(channelConfigurationCallback_), _1, _2, document,
                                                     tracks, chosen, temporaryFilesDir, outputFile));
    // True says only that the preset was asked; a channel mismatch or failed export arrives later
    // as an error event.
    return true;
}

void QencServerObject::GetAudioChannelConfigurationCallback(bool success,
                                                           const zvmediatypes::AudioChannelConfiguration& configuration,
                                                           const DocumentPtr& document, const TrackList& tracks,
                                                           const hmc::qencsupport::Preset::Ptr& preset,
                                                           const zvcore::UTF16String& temporaryFilesDir,
                                                           const zvcore::UTF16String& outputFile)
{
    if (!success) {
        // This error has an empty message, so a listener must go by the event type and not by the
        // text.
        QueueAddToQueueEvent(AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueError,
                             zvcore::UTF16String());
        return;
    }
    // The tracks' formats are the model's and the exporter is the main thread's; the answer may
    // come on any thread while the main thread runs, so both go there, the run held meanwhile.
    const zvscripting::threads::PendingWorkToken hold = TakeAnswerHold();
    // The hold is bound into the step because the local copy ends with this function;
    // ExportOnMainThread passes it on to the completion answer.
    zvcore::threads::MainThreadQueue::Get().Post(MakeWeakStep(boost::bind(&QencServerObject::ExportOnMainThread, this,
                                                                          configuration, document, tracks, preset,
                                                                          temporaryFilesDir, outputFile, hold)));
}

void QencServerObject::ExportOnMainThread(const zvmediatypes::AudioChannelConfiguration& configuration,
                                          const DocumentPtr& document, const TrackList& tracks,
                                          const hmc::qencsupport::Preset::Ptr& preset,
                                          const zvcore::UTF16String& temporaryFilesDir,
                                          const zvcore::UTF16String& outputFile,
                                          const zvscripting::threads::PendingWorkToken& hold)
{
    zvcore::UTF16String message;
    // The totals must match exactly: a stereo track plus a null entry is 3 channels, which a
    // stereo preset refuses just as it would a single mono track.
    if (ChannelCountOf(tracks) != uint64_t(zvmediatypes::GetChannelCount(configuration))) {
        message = kChannelCountMessage;
    } else {
        const app::ExportWithQencHelper::TrackList exported(tracks.begin(), tracks.end());
        // A true result returns without an event, since the completion callback reports the
        // outcome and a second event here would duplicate it. On false, control falls through to
        // the error event with whatever the exporter wrote to message.
        if (app::ExportWithQencHelper::ExportWithQenc(document, exported, zvcore::filesupport::Dir(temporaryFilesDir),
                                                      zvcore::filesupport::File(outputFile), preset, message,
                                                      MakeWeakAnswer(queueCompletedCallback_, hold)))
            return;
    }
    QueueAddToQueueEvent(AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueError,
                         message);
}

void QencServerObject::ExportWithQencCompletedCallback(bool success)
{
    using E = AddMultitrackDocumentToQueueEvent;
    QueueAddToQueueEvent(success ? E::kEventType_QencServerAddMultitrackDocumentToQueueSuccess
                                 : E::kEventType_QencServerAddMultitrackDocumentToQueueError,
                         success ? zvcore::UTF16String() : zvcore::UTF16String(kQueueFailedMessage));
}

void QencServerObject::QueueAddToQueueEvent(const std::string& type, const zvcore::UTF16String& message)
{
    const ScriptObjectPtr self(this);
    // The message is bound by value because the caller's string may be gone when the event is set
    // up. OnSetupQueueEvent is bound without an object, its first argument being the event, so it
    // has to stay static.
    zvscripting::events::QueueEvent(self, AddMultitrackDocumentToQueueEvent::GetClassname(), type,
                                    boost::bind(&QencServerObject::OnSetupQueueEvent, boost::placeholders::_1, message));
}

void QencServerObject::OnSetupQueueEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                         const zvcore::UTF16String& message)
{
    // An event of another class is left as it is.
    if (auto* outcome = dynamic_cast<AddMultitrackDocumentToQueueEvent*>(event.get()))
        outcome->SetMessage(message);
}

} // namespace hsc::dom
