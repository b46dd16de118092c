#pragma once
// Section definitions from configurations, and section models through the model classes the
// application registers.

#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "tonewise/MixTypeClipModelInterface.h"
#include "tonewise/SectionDefinition.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/SessionHandlerInterface.h"
#include "tonewise/TonewiseModel.h"

namespace tonewise::factory {

/// Makes the section model of a section for the given clips into the last argument (left alone
/// when it makes none).
using ModelClassFunction = boost::function<void(
    const std::string& adjustmentsMode, const SectionDefinition& definition,
    const boost::intrusive_ptr<SessionHandlerInterface>& handler, const ClipModelList& clipModels,
    bool listenToComponents, boost::intrusive_ptr<SectionModelInterface>& result)>;

/// The eight model names, in the order clarity, duration, loudness, pan, restoration, sound
/// effects, stereo width, volume.
const std::vector<std::string>& GetModelNames();

/// Registered at load; a second registration for a model replaces the first.
void RegisterModelClass(const std::string& model, ModelClassFunction function);
/// Makes the models of every section without a class of its own.
void SetGenericFactoryFunction(ModelClassFunction function);

/// Reads a section definition from a configuration. False, leaving `out` alone, for an unknown
/// model or a configuration it cannot read (a missing or mistyped entry, a count, id or index out of
/// range, a mapping whose points do not suit its curve).
bool CreateSectionModelDefinition(const std::string& model, const zvcore::proplist::PropList& configuration,
                                  SectionDefinition& out);

/// The panel's way to a section model: the model's configuration in the mode (the configuration
/// manager's), its definition, then the registered class or else the generic function. False when
/// the library is not initialised, the mode does not show the model, the definition cannot be
/// read, neither function exists or the function made nothing.
bool CreateSectionModel(const std::string& model, const std::string& adjustmentsMode,
                        const boost::intrusive_ptr<SessionHandlerInterface>& handler, const ClipModelList& clipModels,
                        bool listenToComponents, boost::intrusive_ptr<SectionModelInterface>& out);

/// A new model over the clip models into `result`; false, leaving `result` alone, for an empty list
/// or one holding a null model.
bool CreateTonewiseModelForClips(const ClipModelList& clipModels, boost::intrusive_ptr<TonewiseModel>& result);

} // namespace tonewise::factory
