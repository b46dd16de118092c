#pragma once
// How a section model class is made for the model library: one per-clip model per clip model,
// gathered in a multi-model.

#include <string>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/SectionDefinition.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/SessionHandlerInterface.h"

namespace hbe {
class Clip;
}

namespace app {
class MultitrackDocument;
}

namespace app::Tonewise {

using SectionModelPtr = boost::intrusive_ptr<tonewise::SectionModelInterface>;

/// Makes one clip's model of a section class: (mode, definition, session, clip, listen).
using SectionModelCreator =
    boost::function<SectionModelPtr(const std::string&, const tonewise::SectionDefinition&,
                                    const boost::intrusive_ptr<MultitrackDocument>&,
                                    const boost::intrusive_ptr<hbe::Clip>&, bool)>;

/// One clip model's section model: nothing when the handler is not the application's, the clip
/// model not a mix-type model or without clip; otherwise what the creator makes (an empty creator
/// throws boost::bad_function_call).
void CreateSectionModelForClipModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                                    const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                                    const tonewise::MixTypeClipModelPtr& clipModel, bool listenToComponents,
                                    const SectionModelCreator& creator, SectionModelPtr& result);

/// A multi-model with one entry per clip model (empty entries kept) into `result`; `result` stays
/// as it was when the handler is not the application's. Bound with a creator, it is that class's
/// model class function.
void CreateSectionMultiModel(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                             const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                             const tonewise::ClipModelList& clipModels, bool listenToComponents,
                             SectionModelPtr& result, const SectionModelCreator& creator);

} // namespace app::Tonewise
