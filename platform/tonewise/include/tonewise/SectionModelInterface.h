#pragma once
// A section model: the parameters of one section for one clip (or, as a multi-model, for several),
// read and written as normalised values from 0 to 1, with conversions to the parameters' physical
// units and a change signal. Implemented by the application; driven by the panel on the main
// thread.

#include <map>
#include <string>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "tonewise/ParamDefinition.h"
#include "tonewise/SectionDefinition.h"
#include "zvcore/utility/RefCountedObject.h"

namespace tonewise {

class SectionModelInterface : public zvcore::utility::RefCountedObject {
public:
    /// (parameter id, normalised value); id -1 says any parameter may have changed, its value a
    /// placeholder. Fires on the main thread.
    using ModelChangedSignal = boost::signals2::signal<void(int, float)>;

    SectionModelInterface() = default;
    SectionModelInterface(const SectionModelInterface&) = delete;
    SectionModelInterface& operator=(const SectionModelInterface&) = delete;
    ~SectionModelInterface() override = default;

    virtual int GetNumParams() const = 0;
    virtual ParamDefinition GetParamDefinition(int id) const = 0;
    virtual bool GetSectionDefinition(SectionDefinition& out) const = 0;
    /// Result codes of ResultCodes.h.
    virtual int SetParamNormalized(int id, float normalized) = 0;
    virtual int SetParamsNormalized(const std::map<int, float>& values) = 0;
    virtual int GetParamNormalized(int id, float& normalized) const = 0;
    virtual bool ToPhysical(int id, float normalized, float& physical) const = 0;
    virtual bool ToNormalized(int id, float physical, float& normalized) const = 0;
    virtual std::string GetName() const = 0;
    virtual boost::signals2::connection RegisterForModelChanges(const ModelChangedSignal::slot_type& slot) = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() const = 0;
    virtual std::string GetAdjustmentsMode() const = 0;
    virtual void SuspendSignaling() = 0;
    virtual void ResumeSignaling(bool emitPending) = 0;
};

} // namespace tonewise
