/*
 * Gives scripts access to one slot of an effect rack, found by document, track and clip ids plus a
 * slot index. No rack or document pointer is kept: each call looks the rack up again from the
 * stored ids, so one of the Initialize overloads has to run first. Power is written straight to
 * the rack and the document is then marked dirty, while replacing or removing an effect goes
 * through an undo action executed on the document. The effect object handed to scripts comes from
 * a cache shared per rack and keyed by the effect's id.
 */
#include "Scripting/Effects/EffectRackSlotProxy.h"

#include "Document/Document.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Racks/EffectsRackEditor.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/scripting/ScriptUtility.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvundo/Action.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackSlotProxy);

namespace hsc::dom {

EffectRackSlotProxy::EffectRackSlotProxy() : HvScriptObject(GetClassname()) {}

EffectRackSlotProxy::~EffectRackSlotProxy() = default;

const char* EffectRackSlotProxy::GetClassname() { return "EffectRackSlot"; }

const char* EffectRackSlotProxy::GetDescription() { return "An EffectRackSlot represents a slot of an effect rack."; }

void EffectRackSlotProxy::DefineObject()
{
    using namespace zvscripting;
    using T = EffectRackSlotProxy;
    using Text = zvcore::UTF16String;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("power", PropertyType<bool>(), ParameterType<bool>(""), &T::GetPower, &T::SetPower,
                   kAccess_MainThreadChange, "Power state of the slot.");
    items.Property("name", PropertyType<Text>(), ParameterType<Text>(""), &T::GetEffectName, &T::SetEffectName,
                   kAccess_MainThreadChange,
                   "Effect name. Set a new name replace the current effect of the slot. If set an empty name then "
                   "remove the current effect from the slot.");
    // Registered without a setter, so scripts change the effect through "name" instead.
    items.Property("effect", PropertyType<ScriptObjectPtr>(EffectProxy::GetClassname()), &T::GetEffect,
                   kAccess_ScriptingThread, "The slot effect.");
}

// Leaves trackID_ and clipID_ as they are; SetEffectName takes a trackID_ of -1 to mean a wave
// document's rack.
void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int slot)
{
    documentID_ = documentID;
    slot_ = slot;
}

// Leaves clipID_ untouched; with a track id other than -1, a nil clip id selects the track's own
// rack.
void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, int slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    slot_ = slot;
}

void EffectRackSlotProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID,
                                     const zvcore::utility::Guid& clipID, int slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    slot_ = slot;
}

// effectID_ counts as well, and GetEffect changes it, so two proxies for the same slot can compare
// unequal when only one of them has fetched the effect.
bool EffectRackSlotProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* slot = dynamic_cast<const EffectRackSlotProxy*>(other.get());
    return slot && slot->documentID_ == documentID_ && slot->trackID_ == trackID_ && slot->clipID_ == clipID_ &&
           slot->slot_ == slot_ && slot->effectID_ == effectID_;
}

// The result can be null, so callers test it before use.
boost::intrusive_ptr<hbe::AudioHvCompRack> EffectRackSlotProxy::GetRack() const
{
    return utility::GetEffectRack(documentID_, trackID_, clipID_);
}

void EffectRackSlotProxy::MarkChanged() const
{
    if (const boost::intrusive_ptr<app::Document> document = utility::GetDocument(documentID_, false))
        document->SetDocumentExplicitlyDirty();
}

bool EffectRackSlotProxy::GetPower() const
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetRack();
    // The sign test must precede the cast: a slot of -1 would become 4294967295 as a 32-bit
    // unsigned index.
    return rack && slot_ >= 0 && rack->IsSlotPowered(unsigned(slot_));
}

bool EffectRackSlotProxy::SetPower(bool power)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetRack();
    if (!rack || slot_ < 0 || unsigned(slot_) >= hbe::AudioHvCompRack::kSlotCount)
        return false;
    // Setting the state the slot already has still returns true, but leaves the document's dirty
    // flag alone.
    if (rack->IsSlotPowered(unsigned(slot_)) != power) {
        rack->SetSlotPower(unsigned(slot_), power);
        MarkChanged();
    }
    return true;
}

zvcore::UTF16String EffectRackSlotProxy::GetEffectName() const
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetRack();
    hbe::AudioHvCompRack::SlotInfo record;
    // An empty slot has no component, so it reads as an empty name, just like a missing rack.
    if (!rack || slot_ < 0 || !rack->GetSlotInfoForIndex(unsigned(slot_), record) || !record.component)
        return {};
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = record.component->GetAudioFilter();
    return filter ? utility::GetComponentName(filter->GetID()) : zvcore::UTF16String();
}

bool EffectRackSlotProxy::SetEffectName(const zvcore::UTF16String& name)
{
    // A name no effect has is a mistake, not a request to empty the slot.
    const zvcore::UTF16String id = utility::GetComponentID(name);
    // This runs before the slot check, so an unknown name raises the error even when the slot
    // index is out of range.
    if (!name.empty() && id.empty())
        Throw(kException_InvalidParameter);
    if (slot_ < 0 || unsigned(slot_) >= hbe::AudioHvCompRack::kSlotCount)
        return false;

    // The new effect is created in the audio format of whatever owns the rack, so format and rack
    // are resolved together for the wave, track or clip case.
    hbe::AudioFormat format;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    if (trackID_ == -1) {
        const boost::intrusive_ptr<app::WaveDocument> document = utility::GetWaveDocument(documentID_, true);
        document->GetAudioFormat(format);
        rack = GetRack();
    } else if (clipID_.IsNil()) {
        if (const boost::intrusive_ptr<hbe::AudioClipTrack> track = utility::GetAudioClipTrack(documentID_, trackID_))
            format = track->GetAudioFormat();
        rack = GetRack();
    } else if (const boost::intrusive_ptr<hbe::AudioClip> clip = utility::FindAudioClip(documentID_, trackID_, clipID_)) {
        format = clip->GetAudioFormat();
        // A clip has a rack once an effect goes in.
        rack = id.empty() ? clip->GetAudioHvCompRack() : clip->GetOrCreateAudioHvCompRack();
    }
    const boost::intrusive_ptr<app::Document> document = utility::GetDocument(documentID_, false);
    if (!document || !rack)
        return false;

    const app::EffectsRackEditor editor(rack);
    boost::intrusive_ptr<zvundo::Action> action;
    if (!id.empty()) {
        hbe::AudioHvCompRack::SlotInfo record = hbe::AudioHvCompRack::CreateSlotInfo(id, format, false);
        if (!record.component)
            return false;
        record.ordered = true;
        // Bypass is switched off before the record enters the action, so the effect is active once
        // inserted.
        record.component->SetBypass(false);
        action = editor.CreateSetAudioComponentAction(record, unsigned(slot_));
    } else {
        action = editor.CreateRemoveAudioComponentAction(unsigned(slot_));
    }
    if (!action)
        return false;
    // The concrete document type is needed to execute the action; for any other type the action is
    // dropped unexecuted and the rack's slot stays as it was.
    if (const auto wave = boost::dynamic_pointer_cast<app::WaveDocument>(document))
        return app::DocumentActionHelper::ExecuteActionOnDocument(wave, action);
    if (const auto session = boost::dynamic_pointer_cast<app::MultitrackDocument>(document))
        return app::DocumentActionHelper::ExecuteActionOnDocument(session, action);
    return false;
}

// Returns only the id, nil for an empty slot, so no rack or component reference leaves the UI
// thread.
zvcore::utility::Guid EffectRackSlotProxy::GetEffect_UIThread() const
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = GetRack();
    hbe::AudioHvCompRack::SlotInfo record;
    if (!rack || slot_ < 0 || !rack->GetSlotInfoForIndex(unsigned(slot_), record) || !record.component)
        return zvcore::utility::Guid();
    return record.component->GetGuid();
}

zvscripting::ScriptObjectPtr EffectRackSlotProxy::GetEffect()
{
    // The rack is read on the UI thread while the calling thread waits, up to kUIThreadTimeout;
    // the cache work afterwards stays on the calling thread.
    const zvcore::utility::Guid effectID =
        CallFunctionOnUIThread<zvcore::utility::Guid>([this] { return GetEffect_UIThread(); }, kUIThreadTimeout);
    if (effectID.IsNil()) {
        // Must come before effectID_ is reset, because ClearEffect uses the old id to find the
        // cached object to remove.
        ClearEffect(true);
        effectID_ = zvcore::utility::Guid();
        return nullptr;
    }
    // Remembered so that a later call that finds the slot empty can drop this effect's cached
    // object.
    effectID_ = effectID;
    return GetCreateCachedRackEffect(documentID_, trackID_, clipID_, effectID);
}

void EffectRackSlotProxy::ClearEffect(bool invalidate)
{
    GetRackEffectCache(documentID_, trackID_, clipID_)->RemoveObject(effectID_, invalidate);
}

} // namespace hsc::dom
