#include "Scripting/Multitrack/MultitrackDocumentProxy.h"

#include <climits>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentItems.h"
#include "Scripting/Multitrack/AudioTrackProxy.h"
#include "hbe/AudioTrackGroup.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::MultitrackDocumentProxy);

namespace hsc::dom {

MultitrackDocumentProxy::MultitrackDocumentProxy() : DocumentProxy(GetClassname()) {}

MultitrackDocumentProxy::~MultitrackDocumentProxy() = default;

const char* MultitrackDocumentProxy::GetClassname() { return "MultitrackDocument"; }

const char* MultitrackDocumentProxy::GetDescription() { return "An object that represents a particular multitrack document."; }

void MultitrackDocumentProxy::DefineObject()
{
    using namespace zvscripting;
    using T = MultitrackDocumentProxy;
    DefineDocumentItems<T>(kDocumentScriptKind_Multitrack);
    definition::Items<T> items;
    items.Property("numAudioTracks", &T::GetNumAudioTracks, kAccess_ScriptingThread,
                   "Number of audio tracks in this multitrack document (including metronome and master tracks)");
    items.Method("getAudioTrack", PropertyType_TransferOwnership<ScriptObjectPtr>(AudioTrackProxy::GetClassname()),
                 &T::GetTrack, kAccess_ScriptingThread, "Get audio track by index.",
                 ParameterType<int>("index"));
}

boost::intrusive_ptr<app::MultitrackDocument>
MultitrackDocumentProxy::GetMultitrackDocumentSharedPtr(const zvcore::utility::Guid& id)
{
    boost::intrusive_ptr<app::MultitrackDocument> session =
        boost::dynamic_pointer_cast<app::MultitrackDocument>(DocumentProxy::GetDocumentSharedPtr(id));
    if (!session)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    return session;
}

boost::intrusive_ptr<hbe::AudioTrack> MultitrackDocumentProxy::GetAudioTrack(const zvcore::utility::Guid& id,
                                                                             int trackID)
{
    GetMultitrackDocumentSharedPtr(id);
    return utility::GetAudioTrack(id, trackID);
}

boost::intrusive_ptr<hbe::AudioTrackGroup> MultitrackDocumentProxy::RequireGroup() const
{
    RequireDocument();
    return utility::GetAudioTrackGroup(GetDocumentUID());
}

int MultitrackDocumentProxy::GetNumAudioTracks()
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = RequireGroup();
    return group ? group->GetNumTracks() : 0;
}

zvscripting::ScriptObjectPtr MultitrackDocumentProxy::GetTrack(unsigned int index)
{
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = RequireGroup();
    // A script's -1 arrives as an index past the int range, and names no track.
    const boost::intrusive_ptr<hbe::AudioTrack> track =
        group && index <= unsigned(INT_MAX) ? group->GetAudioTrackAtIndex(int(index)) : nullptr;
    if (!track)
        return nullptr;
    const boost::intrusive_ptr<AudioTrackProxy> proxy = zvscripting::factory::CreateObject<AudioTrackProxy>();
    if (proxy)
        proxy->Initialize(GetDocumentUID(), track->GetID());
    return proxy;
}

} // namespace hsc::dom
