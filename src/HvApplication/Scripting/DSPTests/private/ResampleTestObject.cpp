/*
 * Offers resampling to scripts as a thin object around one ResampleSettings value. The setters
 * store whatever a script gives them and the getters read it back; no audio is touched until Run
 * or GetLatency hands the whole struct to the dsptests functions. The limits are applied there, so
 * a bad value shows up as a false Run or a latency of 0, not at the setter. The settings last
 * between calls and may be set in whatever order before a run.
 */
#include "Scripting/DSPTests/ResampleTestObject.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::ResampleTestObject);

namespace hsc::dom {

ResampleTestObject::ResampleTestObject() : zvscripting::ScriptObject(GetClassname()) {}

// Takes the settings by value, so later setter calls on one object leave the other's alone.
ResampleTestObject::ResampleTestObject(const ResampleTestObject& other)
    : zvscripting::ScriptObject(other), settings_(other.settings_)
{
}

ResampleTestObject::~ResampleTestObject() = default;

const char* ResampleTestObject::GetClassname() { return "Resample"; }

const char* ResampleTestObject::GetDescription()
{
    return "An object that represents properties and options for resampling audio.";
}

void ResampleTestObject::DefineObject()
{
    using namespace zvscripting;
    using T = ResampleTestObject;
    definition::Items<T> items;
    const char* const help = "SHORT DESCRIPTION HERE";
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("run", &T::Run, kAccess_MainThread | kItem_Excluded,
                 "Runs the resample operation. Returns true on success.");
    items.Method("setSampleRate", &T::SetSampleRate, script,
                 "Set the new sample rate measured in Hertz. Minimum is 1 Hz, Maximum is 10000 Hz.",
                 ParameterType<int>("rate"));
    items.Method("getSampleRate", &T::GetSampleRate, script, "Get the audio sample rate, measured in Hertz.");
    items.Method("setFilterOrder", &T::SetFilterOrder, script, help, ParameterType<int>("order"));
    items.Method("getFilterOrder", &T::GetFilterOrder, script, help);
    items.Method("enablePrePostFilter", &T::EnablePrePostFilter, script, help, ParameterType<bool>("enable"));
    items.Method("prePostFilterEnabled", &T::IsPrePostFilterEnabled, script, help);
    items.Method("setNoiseFloor", &T::SetNoiseFloor, script, help, ParameterType<double>("noiseFloor"));
    items.Method("getNoiseFloor", &T::GetNoiseFloor, script, help);
    items.Method("setNyquistShift", &T::SetNyquistShift, script, help, ParameterType<double>("shift"));
    items.Method("getNyquistShift", &T::GetNyquistShift, script, help);
    items.Method("setPrePostFilterFFTSize", &T::SetPrePostFilterSize, script, help, ParameterType<int>("size"));
    items.Method("getPrePostFilterFFTSize", &T::GetPrePostFilterSize, script, help);
    items.Method("getLatency", &T::GetLatency, script, help);
}

// Uses the settings as they stand at the call. A filter maker has to be passed in; scripts get the
// FFT low-pass.
bool ResampleTestObject::Run() { return dsptests::RunResample(settings_, &dsptests::MakeFFTLowPass); }

// Depends on the active document as well as the settings, so the answer can change without a
// setter call. A 0 may also mean that a run would be refused.
int ResampleTestObject::GetLatency() { return dsptests::ResampleLatency(settings_); }

// True means stored, not accepted. A rate of 0 is read back as 0 and makes the next Run return
// false; 20000000 is read back unchanged, but the run resamples to kMaxTargetRate.
bool ResampleTestObject::SetSampleRate(int rate)
{
    settings_.targetRate = rate;
    return true;
}

int ResampleTestObject::GetSampleRate() { return settings_.targetRate; }

bool ResampleTestObject::SetFilterOrder(int order)
{
    settings_.filterOrder = order;
    return true;
}

int ResampleTestObject::GetFilterOrder() { return settings_.filterOrder; }

// Also changes GetLatency, which adds the filter's delay to the resampler's while this is on.
bool ResampleTestObject::EnablePrePostFilter(bool enable)
{
    settings_.filterEnabled = enable;
    return true;
}

bool ResampleTestObject::IsPrePostFilterEnabled() { return settings_.filterEnabled; }

bool ResampleTestObject::SetNoiseFloor(double noiseFloor)
{
    settings_.noiseFloor = noiseFloor;
    return true;
}

double ResampleTestObject::GetNoiseFloor() { return settings_.noiseFloor; }

bool ResampleTestObject::SetNyquistShift(double shift)
{
    settings_.nyquistShift = shift;
    return true;
}

double ResampleTestObject::GetNyquistShift() { return settings_.nyquistShift; }

// A size the filter maker refuses is still stored and makes the next filtered run return false.
bool ResampleTestObject::SetPrePostFilterSize(int size)
{
    settings_.filterSize = size;
    return true;
}

int ResampleTestObject::GetPrePostFilterSize() { return settings_.filterSize; }

} // namespace hsc::dom
