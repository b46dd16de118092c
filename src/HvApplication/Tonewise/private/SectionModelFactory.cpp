/*
 * Turns clip models into section models through a creator function supplied by the caller. The
 * multi-clip function calls the single-clip one for each clip model in turn and collects the
 * results in one SectionMultiModel. Both need a handler that is really a SessionHandler, because
 * it supplies the fallback document when no session is found holding the clip.
 */
#include "Tonewise/SectionModelFactory.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SessionHandler.h"
#include "tonewise/SectionMultiModel.h"

namespace app::Tonewise {

void CreateSectionModelForClipModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                                    const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                                    const tonewise::MixTypeClipModelPtr& clipModel, bool listenToComponents,
                                    const SectionModelCreator& creator, SectionModelPtr& result)
{
    // Cleared before the checks, so an early return hands back null and not a model left over from
    // an earlier call.
    result.reset();
    const auto* session = dynamic_cast<const SessionHandler*>(handler.get());
    const auto* model = dynamic_cast<const MixTypeClipModel*>(clipModel.get());
    if (!session || !model || !model->GetClip())
        return;
    // The clip's own session: a model built for clips of a session that is not the active one
    // (a script's) must not run their actions on, or read its rate from, the active one.
    boost::intrusive_ptr<MultitrackDocument> document = MixTypeUtils::FindSessionHoldingClip(model->GetClip());
    if (!document)
        document = session->GetDocument();
    result = creator(adjustmentsMode, definition, document, model->GetClip(), listenToComponents);
}

void CreateSectionMultiModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                             const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                             const tonewise::ClipModelList& clipModels, bool listenToComponents,
                             SectionModelPtr& result, const SectionModelCreator& creator)
{
    // Unlike the single-clip function, this leaves result as the caller passed it when the handler
    // is of another type.
    if (!dynamic_cast<const SessionHandler*>(handler.get()))
        return;
    boost::intrusive_ptr<tonewise::SectionMultiModel> multi = new tonewise::SectionMultiModel(adjustmentsMode);
    for (const tonewise::MixTypeClipModelPtr& clipModel : clipModels) {
        SectionModelPtr one;
        CreateSectionModelForClipModel(adjustmentsMode, definition, handler, clipModel, listenToComponents, creator, one);
        // Called even when one stayed null, for example because the creator declined the clip.
        multi->AddModel(one);
    }
    result = multi;
}

} // namespace app::Tonewise
