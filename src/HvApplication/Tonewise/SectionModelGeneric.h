#pragma once
// The section model of every section the model library's definition describes completely
// (restoration, sound effects, stereo width, volume): one panel control per control definition,
// each given its parameter mappings and bound to the section's parameters; the base routes the
// values. Sections with a class of their own built on this one (clarity) register a specialised
// creator under their model id, which the generic factory then uses instead.
//
// Also here: the library's generic factory, the registry of specialised creators and the
// sound-effects preset migration. Main thread, apart from the load-time registrations.

#include <map>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Tonewise/SectionModelFactory.h"
#include "Tonewise/SectionModelHalvernBase.h"
#include "tonewise/ControlDefinition.h"
#include "tonewise/SectionDefinition.h"
#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"

namespace hbe {
class AudioSourceSequenceClip;
}

namespace app::Tonewise {

class SectionModelGeneric : public SectionModelHalvernBase {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
    /// Makes one clip's model of a section with a class of its own (its controls built).
    using SpecializedCreator =
        boost::function<SectionModelPtr(const std::string&, const ClipPtr&, const boost::intrusive_ptr<MultitrackDocument>&,
                                        const tonewise::SectionDefinition&, bool)>;

    /// Builds no controls: whoever makes the model calls CreateComponentControls once. The
    /// document is not kept.
    SectionModelGeneric(std::string adjustmentsMode, const ClipPtr& clip,
                        const boost::intrusive_ptr<MultitrackDocument>& document,
                        const tonewise::SectionDefinition& definition, bool listenToComponents);
    ~SectionModelGeneric() override;

    /// The definition the model was made with.
    bool GetSectionDefinition(tonewise::SectionDefinition& out) const override;
    int SetParamNormalized(int id, float normalized) override;
    int GetParamNormalized(int id, float& normalized) const override;
    bool ToPhysical(int id, float normalized, float& physical) const override;
    bool ToNormalized(int id, float physical, float& normalized) const override;
    /// The definition's model id.
    std::string GetName() const override;

    /// One control per control definition (definitions naming one effect share a control, listed
    /// once per definition), given its mappings and bound to the section's parameters.
    virtual void CreateComponentControls();

    /// The first control of the effect id; null for none.
    ControlPtr FindControl(const zvcore::UTF16String& componentID) const;
    /// The control of the definition's effect: the one the section has, else a new one for the
    /// GUID the clip stored (not listed yet).
    ControlPtr GetOrCreateControl(const tonewise::ControlDefinition& definition);
    const std::vector<ControlPtr>& GetComponentControls() const { return controls_; }

    /// One clip's model: through the creator registered for the model id, else a generic model
    /// with its controls.
    static SectionModelPtr CreateSectionModel(const std::string& adjustmentsMode, const ClipPtr& clip,
                                              const boost::intrusive_ptr<MultitrackDocument>& document,
                                              const tonewise::SectionDefinition& definition, bool listenToComponents);
    /// A second registration for a model id replaces the first.
    static void RegisterSpecializedImplementation(const std::string& modelID, SpecializedCreator creator);

private:
    std::vector<ControlPtr> controls_;
    tonewise::SectionDefinition definition_;
};

/// Registers, at load, the section class T (a SectionModelGeneric with T::kModelID) as the
/// specialised creator of its model id; a T with a static OnModelCreated(model) builds its
/// controls there.
template <typename T>
class SpecializedSectionImplementationRegistrar {
public:
    SpecializedSectionImplementationRegistrar()
    {
        SectionModelGeneric::RegisterSpecializedImplementation(
            T::kModelID, [](const std::string& mode, const SectionModelGeneric::ClipPtr& clip,
                            const boost::intrusive_ptr<MultitrackDocument>& document,
                            const tonewise::SectionDefinition& definition, bool listen) -> SectionModelPtr {
                boost::intrusive_ptr<T> model = new T(mode, clip, document, definition, listen);
                // A class may finish its model itself (its controls built first).
                if constexpr (requires { T::OnModelCreated(model); })
                    T::OnModelCreated(model);
                else
                    model->CreateComponentControls();
                return model;
            });
    }
};

/// The creator of generic sections: nothing for a clip that plays no audio source sequence.
SectionModelPtr CreateGenericSectionModelForClip(const std::string& adjustmentsMode,
                                                 const tonewise::SectionDefinition& definition,
                                                 const boost::intrusive_ptr<MultitrackDocument>& document,
                                                 const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents);
/// The library's factory of sections without a class of their own: a multi-model of generic models.
void GenericSectionFactory(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                           const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                           const tonewise::ClipModelList& clipModels, bool listenToComponents, SectionModelPtr& result);
/// An older sound-effects preset that named a reverb preset: always true; when the library cannot
/// migrate it, the second value (with two or more) becomes 0.
bool MigrateSoundEffectsPreset(const zvcore::proplist::PropList& preset, const zvcore::proplist::PropList& configuration,
                               std::vector<float>& values);

} // namespace app::Tonewise
