#pragma once
// The base of a script object that stands for one section of the panel (loudness, pan, ...) over
// a set of clips: the six members scripts call, each over a model the derived class builds afresh
// for that call (GetModel) and releases before it returns, also when it throws. The object keeps
// the section's model name and the mode to build it under; the derived class keeps the clips.
//
// T, the derived class, also provides
//     static const char* GetErrorText(int code);   // a model's result code in words
// Members run on whichever thread the script binding calls them on.

#include <cmath>
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "tonewise/Actions.h"
#include "tonewise/SectionModelInterface.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptObject.h"

namespace tonewise::scripting {

template <class T>
class SectionModelObject : public zvscripting::ScriptObject {
public:
    /// A new model of the section for the clips; null when none can be had.
    virtual boost::intrusive_ptr<SectionModelInterface> GetModel() = 0;

    uint32_t GetNumParams() { return static_cast<uint32_t>(RequireModel()->GetNumParams()); }

    /// The parameter's internal name; type 9 unless the ID is below the count.
    std::string GetParamName(uint32_t parameterID)
    {
        if (!(parameterID < GetNumParams()))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return RequireModel()->GetParamDefinition(ModelID(parameterID)).GetName();
    }

    /// The model's value; a model's refusal (an unknown ID among them) raises its code's text.
    float GetParamNormalized(uint32_t parameterID)
    {
        float value = -1.0f;
        const int code = RequireModel()->GetParamNormalized(ModelID(parameterID), value);
        if (code != 0)
            throw zvscripting::ScriptException(std::string(T::GetErrorText(code)));
        return value;
    }

    /// Sets the parameter through the panel's action, recorded on no history; whether it ran (false
    /// for a parameter the model refuses: an unknown ID, a read-only one). NaN and the infinities
    /// are no normalised value: false, since models clamp what they take.
    bool SetParamNormalized(uint32_t parameterID, float value)
    {
        const boost::intrusive_ptr<SectionModelInterface> model = RequireModel();
        if (!std::isfinite(value))
            return false;
        const boost::intrusive_ptr<zvundo::Action> action =
            CreateSetModelParamAction(model, ModelID(parameterID), value, zvcore::UTF16String());
        return ExecuteTonewiseActionWithoutUndo(action, false);
    }

    /// The model's conversions, its values as they come; type 9 when it refuses.
    float ToPhysical(uint32_t parameterID, float value)
    {
        float result = -1.0f;
        if (!RequireModel()->ToPhysical(ModelID(parameterID), value, result))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return result;
    }
    float ToNormalized(uint32_t parameterID, float value)
    {
        float result = -1.0f;
        if (!RequireModel()->ToNormalized(ModelID(parameterID), value, result))
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        return result;
    }

protected:
    explicit SectionModelObject(const char* className) : zvscripting::ScriptObject(className) {}

    /// The model name of the section ("model_loudness"), as the script gave it.
    std::string sectionID_;
    /// The mode the models are built under.
    std::string mixType_;

private:
    boost::intrusive_ptr<SectionModelInterface> RequireModel()
    {
        boost::intrusive_ptr<SectionModelInterface> model = GetModel();
        if (!model)
            throw zvscripting::ScriptException(zvscripting::kScriptException_MainThreadFailure);
        return model;
    }

    /// Models take signed IDs: one of 2^31 and more arrives negative, which every model refuses.
    static int ModelID(uint32_t parameterID) { return static_cast<int>(parameterID); }
};

} // namespace tonewise::scripting
