/*
 * Holds the current rack context for the process and wraps posted rack actions in state restorers.
 * SetContext replaces the held document, rack, pre-render state and factory together and then
 * signals. The document manager's signal leads back into SetContext with empty values when the
 * held document stops being active. PostEffectAction draws on the same factory twice, once before
 * the action is performed and once after.
 */
#include "Racks/EffectsRackContext.h"

#include <utility>

#include <boost/signals2/connection.hpp>

#include "Constants/PreferenceSections.h"
#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "Document/DocumentStateMaintainer.h"
#include "Preferences/ApplicationSettings.h"
#include "Racks/EffectsRackContextSignals.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/PreRenderState.h"
#include "zvcore/debug/Trace.h"
#include "zvundo/Action.h"
#include "zvundo/StateRestorer.h"

namespace app {

namespace {

const zvcore::UTF16String kPref_Multitrack_EffectsRackModeIsClip = u"EffectsRackModeIsClip";

void TraceContext(const std::string& message)
{
    static const zvcore::debug::TraceChannel trace("app::EffectsRackContext", 1);
    trace(message);
}

} // namespace

struct EffectsRackContext::Impl {
    // Disconnects when Impl is destroyed, so the handler, which captures a raw this, is not called
    // on a deleted context.
    boost::signals2::scoped_connection activeDocumentConnection;
    EffectsRackContextSignal contextChanged;
    EffectsRackContextSignal multitrackModeChanged;
    boost::intrusive_ptr<Document> document;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    boost::intrusive_ptr<hbe::PreRenderState> preRenderState;
    MultitrackMode multitrackMode = kMultitrackMode_Track;
    StateRestorerFactory stateRestorerFactory;
};

EffectsRackContext::Holder& EffectsRackContext::TheInstance()
{
    // The destructor is private, so std::default_delete could not call it; a lambda written inside
    // a member function can.
    static Holder holder(nullptr, [](EffectsRackContext* context) { delete context; });
    return holder;
}

EffectsRackContext& EffectsRackContext::GetInstance()
{
    Holder& holder = TheInstance();
    // Tested on each call rather than made in the static's initialiser, so that a reset holder is
    // filled again.
    if (!holder)
        holder.reset(new EffectsRackContext);
    return *holder;
}

void EffectsRackContext::ResetInstanceForTesting() { TheInstance().reset(); }

EffectsRackContext::EffectsRackContext() : impl_(std::make_unique<Impl>())
{
    impl_->activeDocumentConnection = DocumentManager::Get().GetActiveDocumentChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> active, boost::intrusive_ptr<Document> previous) {
            OnActiveDocumentChanged(std::move(active), std::move(previous));
        });
    // Stays false, meaning the tracks' racks, when the settings hold no value.
    bool clipRacks = false;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_EffectsRackModeIsClip,
                                              clipRacks, ApplicationSettings::ApplicationSettingsFile);
    impl_->multitrackMode = clipRacks ? kMultitrackMode_Clip : kMultitrackMode_Track;
}

EffectsRackContext::~EffectsRackContext() = default;

boost::intrusive_ptr<Document> EffectsRackContext::GetDocument() const { return impl_->document; }
boost::intrusive_ptr<hbe::AudioHvCompRack> EffectsRackContext::GetRack() const { return impl_->rack; }
boost::intrusive_ptr<hbe::PreRenderState> EffectsRackContext::GetPreRenderState() const { return impl_->preRenderState; }

boost::intrusive_ptr<zvundo::StateRestorer> EffectsRackContext::GetStateRestorer() const
{
    return impl_->stateRestorerFactory ? impl_->stateRestorerFactory() : nullptr;
}

EffectsRackContext::MultitrackMode EffectsRackContext::GetMultitrackMode() const { return impl_->multitrackMode; }

void EffectsRackContext::SetMultitrackMode(MultitrackMode mode)
{
    // Only the clip value addresses clips; anything else is the tracks' racks.
    const MultitrackMode normalised = mode == kMultitrackMode_Clip ? kMultitrackMode_Clip : kMultitrackMode_Track;
    if (normalised == impl_->multitrackMode)
        return;
    // Stored before the signal fires, so a listener that asks for the mode gets the new one.
    impl_->multitrackMode = normalised;
    ApplicationSettings::Get().SetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_EffectsRackModeIsClip,
                                              normalised == kMultitrackMode_Clip, nullptr,
                                              ApplicationSettings::ApplicationSettingsFile);
    impl_->multitrackModeChanged();
}

void EffectsRackContext::SetContext(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                    boost::intrusive_ptr<hbe::PreRenderState> preRenderState,
                                    StateRestorerFactory factory)
{
    // The factory is not part of the comparison, since two boost::function objects cannot be
    // compared with each other. A call with the same three objects and a different factory
    // therefore keeps the old factory and fires nothing.
    if (document == impl_->document && rack == impl_->rack && preRenderState == impl_->preRenderState)
        return;
    // The old context is let go once the new one is in place and announced: the end of its
    // document may call back here.
    const boost::intrusive_ptr<Document> oldDocument = std::exchange(impl_->document, std::move(document));
    const boost::intrusive_ptr<hbe::AudioHvCompRack> oldRack = std::exchange(impl_->rack, std::move(rack));
    const boost::intrusive_ptr<hbe::PreRenderState> oldState =
        std::exchange(impl_->preRenderState, std::move(preRenderState));
    const StateRestorerFactory oldFactory = std::exchange(impl_->stateRestorerFactory, std::move(factory));
    // Fired only after all four members are replaced, so a listener never sees the new document
    // with the old rack. The old objects live in the locals until the function returns, the
    // document being released last.
    impl_->contextChanged();
}

EffectsRackContextSignal& EffectsRackContext::GetContextChangedSignal() { return impl_->contextChanged; }
EffectsRackContextSignal& EffectsRackContext::GetMultitrackModeChangedSignal() { return impl_->multitrackModeChanged; }

bool EffectsRackContext::PostEffectAction(boost::intrusive_ptr<zvundo::Action> action)
{
    return PostEffectAction(impl_->document, std::move(action));
}

bool EffectsRackContext::PostEffectAction(boost::intrusive_ptr<Document> document,
                                          boost::intrusive_ptr<zvundo::Action> action)
{
    if (!document || !action) {
        TraceContext("PostEffectAction: no document or no action; nothing is posted");
        return false;
    }
    const boost::intrusive_ptr<MultiUndoer> undoer = document->GetUndoer();
    if (!undoer) {
        TraceContext("PostEffectAction: the document has no history; nothing is posted");
        return false;
    }
    // The document comes from the caller, but the restorer factory is the one held by the
    // process's context, which is made here if it does not exist yet.
    const EffectsRackContext& context = GetInstance();
    boost::intrusive_ptr<zvundo::StateRestorer> before = context.GetStateRestorer();
    // Empty when there is no factory, and also when the factory itself returns nothing.
    if (!before) {
        before = new DocumentStateMaintainer(document);
        before->RestoreState();
    }
    // Must be attached before PostAction, because posting also performs the action.
    action->SetBeforeRestorer(before);
    const bool posted = undoer->PostAction(action);
    // Made only after the action has run, as a second object separate from the before-restorer. It
    // is attached whatever PostAction returned.
    boost::intrusive_ptr<zvundo::StateRestorer> after = context.GetStateRestorer();
    if (!after)
        after = new DocumentStateMaintainer(document);
    action->SetAfterRestorer(after);
    return posted;
}

void EffectsRackContext::OnActiveDocumentChanged(boost::intrusive_ptr<Document>, boost::intrusive_ptr<Document> previous)
{
    // If the new document has already set its own context, the held document is no longer the
    // previous one and the context is left alone. Without the null test, an empty previous would
    // match a context that has no document.
    if (previous && previous == impl_->document)
        SetContext(nullptr, nullptr, nullptr, {});
}

} // namespace app
