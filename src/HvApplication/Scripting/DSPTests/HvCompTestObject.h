#pragma once
// The script class "CompTest": a test script picks one effect of the effects host by a short name
// ("HardLimiter", "Amplify", "Dynamics"), sets and reads its parameters, asks its latency and
// runs it over the active waveform document: the selection, or the whole file without one, is
// rendered through the effect (aligned: its latency taken up) and replaces the audio there.
// Published under --script-all; scripts reach the class's instance as the global `CompTest`.
//
// Every item runs on the scripting thread; a run reads the parked model there and takes the two
// steps that change it (the copy the effect renders, the splice) on the main thread.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hsc::dom {

class HvCompTestObject : public zvscripting::ScriptObject {
public:
    HvCompTestObject();
    ~HvCompTestObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

private:
    /// False without a component, an active waveform document or audio in the range, or when a
    /// write or the splice fails; the document is then unchanged. The document's own sequence
    /// never carries the effect.
    bool Run();
    /// Always true: a known name makes a new component (none when the host cannot make it), any
    /// other text drops the current one; "Normalizer" is recognised and keeps the current one.
    bool SetHvComp(zvcore::UTF16String component);
    /// False without a component; else the effect's own answer to the value (it clamps or refuses).
    bool SetParameter(int index, float value);
    /// 0.0 without a component or for an index the effect does not have.
    float GetParameter(int index);
    /// The effect's latency in samples; 0 without a component.
    int GetLatency();

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> component_;
};

} // namespace hsc::dom
