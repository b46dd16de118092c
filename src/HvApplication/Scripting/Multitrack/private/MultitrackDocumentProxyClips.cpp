// The session object's clip edits: a waveform or video document inserted as a new clip, a clip
// removed, and the declared move and trim that change nothing. The edits run whole on the main
// thread (their access words), where the session's insertion, selection and removal live; every
// check comes before the edit, so a refused call leaves the session as it was.

#include <climits>
#include <cstdint>

#include "Asset/MultitrackAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/Document.h"
#include "Document/VideoDocument.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Insertion/MultitrackInsertionUtilities.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvscripting/ScriptException.h"

namespace hsc::dom {

namespace {

[[noreturn]] void RefuseArgument()
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
}

} // namespace

bool MultitrackDocumentProxy::InsertDocument(const zvscripting::ScriptObjectPtr& document, unsigned int startTime,
                                             unsigned int index)
{
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocumentSharedPtr(true);
    // A script's -1 arrives as 4294967295: past the signed range, it would become a negative start.
    if (startTime > unsigned(INT_MAX) || index > unsigned(INT_MAX))
        RefuseArgument();
    const auto* proxy = dynamic_cast<const DocumentProxy*>(document.get());
    if (!proxy)
        RefuseArgument();
    const boost::intrusive_ptr<app::Document> source = proxy->GetDocumentSharedPtr(true);
    // A document object that was never connected names no document.
    if (!source)
        RefuseArgument();

    const app::MultitrackDocument::DocumentList documents{source};
    app::MultitrackDocument::ClipList made;
    const int64_t time = int64_t(startTime);
    const zvcore::utility::Guid& kind = source->GetType();
    if (kind == app::kVideoDocumentID) {
        if (!dynamic_cast<app::VideoDocument*>(source.get()))
            RefuseArgument();
        // A session keeps its one reference video: a second would replace it.
        app::MultitrackDocument::DocumentList mismatched;
        if (app::utility::CheckInsertDocuments(session, documents, mismatched)
                .HasAny(app::utility::kInsertDocuments_VideoWithReference))
            return false;
        // The video becomes the reference clip, which the insertion does not list: a clip was made
        // when the session's reference clip is a new one.
        const boost::intrusive_ptr<hbe::VideoClip> before = session->GetReferenceVideoClip();
        session->InsertDocuments(documents, made, time, nullptr, false, 0, INT64_MAX, false, false);
        const boost::intrusive_ptr<hbe::VideoClip> after = session->GetReferenceVideoClip();
        return after && after != before;
    }
    if (kind != app::kWaveDocumentID || !dynamic_cast<app::WaveDocument*>(source.get()))
        RefuseArgument();
    const boost::intrusive_ptr<app::MultitrackAsset> asset = session->GetMultitrackAsset();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = asset ? asset->GetMultitrackSequence() : nullptr;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence ? sequence->GetAudioTrackGroup() : nullptr;
    if (!group)
        RefuseArgument();
    // A bus, the master or a position past the last track: no track, as the insertion places it.
    const boost::intrusive_ptr<hbe::Track> track =
        boost::dynamic_pointer_cast<hbe::AudioClipTrack>(group->GetAudioTrackAtIndex(int(index)));
    session->InsertDocuments(documents, made, time, track, false, 0, INT64_MAX, false, false);
    return !made.empty();
}

bool MultitrackDocumentProxy::RemoveClip(const zvscripting::ScriptObjectPtr& clip)
{
    auto* proxy = dynamic_cast<AudioClipProxy*>(clip.get());
    if (!proxy)
        RefuseArgument();
    const boost::intrusive_ptr<app::MultitrackDocument> session = GetMultitrackDocumentSharedPtr(true);
    // A clip of another session: this session's selection and history must not hold it.
    if (proxy->GetDocumentUID() != session->GetUniqueDocID())
        RefuseArgument();
    const boost::intrusive_ptr<app::MultitrackDocument::ClipSelectionManager> selection =
        session->GetClipSelectionManager();
    const boost::intrusive_ptr<hbe::AudioClip> live = proxy->GetAudioClipSharedPtr(true);
    if (!selection)
        return false;
    selection->ReplaceSelection({app::MultitrackDocument::ClipPtr(live)}, true);
    session->RemoveSelectedClips();
    // A clip armed for recording stays in the session.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session->GetMultitrackSequence();
    return !sequence || !sequence->TrackForClip(live);
}

bool MultitrackDocumentProxy::MoveClip(const zvscripting::ScriptObjectPtr&, int, int) { return false; }

bool MultitrackDocumentProxy::TrimClip(const zvscripting::ScriptObjectPtr&, int, int) { return false; }

} // namespace hsc::dom
