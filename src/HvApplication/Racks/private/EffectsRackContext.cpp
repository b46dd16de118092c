#include "Racks/EffectsRackContext.h"

#include <utility>

#include <boost/signals2/connection.hpp>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/PreRenderState.h"
#include "zvundo/StateRestorer.h"

namespace app {

struct EffectsRackContext::Impl {
    boost::signals2::scoped_connection activeDocumentConnection;
    boost::intrusive_ptr<Document> document;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    boost::intrusive_ptr<hbe::PreRenderState> preRenderState;
    StateRestorerFactory stateRestorerFactory;
    MultitrackMode multitrackMode = kMultitrackMode_Track;
};

EffectsRackContext& EffectsRackContext::GetInstance()
{
    static EffectsRackContext context;
    return context;
}

EffectsRackContext::EffectsRackContext() : impl_(std::make_unique<Impl>())
{
    impl_->activeDocumentConnection = DocumentManager::Get().GetActiveDocumentChangedSignal().connect(
        [this](boost::intrusive_ptr<Document> active, boost::intrusive_ptr<Document> previous) {
            OnActiveDocumentChanged(std::move(active), std::move(previous));
        });
}

EffectsRackContext::~EffectsRackContext() = default;

boost::intrusive_ptr<Document> EffectsRackContext::GetDocument() const { return impl_->document; }
boost::intrusive_ptr<hbe::AudioHvCompRack> EffectsRackContext::GetRack() const { return impl_->rack; }
boost::intrusive_ptr<hbe::PreRenderState> EffectsRackContext::GetPreRenderState() const { return impl_->preRenderState; }

EffectsRackContext::MultitrackMode EffectsRackContext::GetMultitrackMode() const { return impl_->multitrackMode; }

boost::intrusive_ptr<zvundo::StateRestorer> EffectsRackContext::GetStateRestorer() const
{
    return impl_->stateRestorerFactory ? impl_->stateRestorerFactory() : nullptr;
}

void EffectsRackContext::SetContext(boost::intrusive_ptr<Document> document, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                    boost::intrusive_ptr<hbe::PreRenderState> preRenderState,
                                    StateRestorerFactory factory)
{
    if (document == impl_->document && rack == impl_->rack && preRenderState == impl_->preRenderState)
        return;
    // The old context is let go once the new one is in place: the end of its document may call
    // back here.
    const boost::intrusive_ptr<Document> oldDocument = std::exchange(impl_->document, std::move(document));
    const boost::intrusive_ptr<hbe::AudioHvCompRack> oldRack = std::exchange(impl_->rack, std::move(rack));
    const boost::intrusive_ptr<hbe::PreRenderState> oldState =
        std::exchange(impl_->preRenderState, std::move(preRenderState));
    const StateRestorerFactory oldFactory = std::exchange(impl_->stateRestorerFactory, std::move(factory));
}

void EffectsRackContext::OnActiveDocumentChanged(boost::intrusive_ptr<Document>, boost::intrusive_ptr<Document> previous)
{
    if (previous && previous == impl_->document)
        SetContext(nullptr, nullptr, nullptr, {});
}

} // namespace app
