#include "Tonewise/SectionModelFactory.h"

#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SessionHandler.h"
#include "tonewise/SectionMultiModel.h"

namespace app::Tonewise {

void CreateSectionModelForClipModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                                    const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                                    const tonewise::MixTypeClipModelPtr& clipModel, bool listenToComponents,
                                    const SectionModelCreator& creator, SectionModelPtr& result)
{
    result.reset();
    const auto* session = dynamic_cast<const SessionHandler*>(handler.get());
    const auto* model = dynamic_cast<const MixTypeClipModel*>(clipModel.get());
    if (!session || !model || !model->GetClip())
        return;
    result = creator(adjustmentsMode, definition, session->GetDocument(), model->GetClip(), listenToComponents);
}

void CreateSectionMultiModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                             const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                             const tonewise::ClipModelList& clipModels, bool listenToComponents,
                             SectionModelPtr& result, const SectionModelCreator& creator)
{
    if (!dynamic_cast<const SessionHandler*>(handler.get()))
        return;
    boost::intrusive_ptr<tonewise::SectionMultiModel> multi = new tonewise::SectionMultiModel(adjustmentsMode);
    for (const tonewise::MixTypeClipModelPtr& clipModel : clipModels) {
        SectionModelPtr one;
        CreateSectionModelForClipModel(adjustmentsMode, definition, handler, clipModel, listenToComponents, creator, one);
        multi->AddModel(one);
    }
    result = multi;
}

} // namespace app::Tonewise
