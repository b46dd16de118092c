/*
 * Gives scripts the display name and bypass state of an audio component. The proxy keeps a
 * resolver instead of the component, and both getters go through GetComponent, which runs the
 * resolver on each read. Initialize has to supply that resolver first.
 */
#include "hbe/scripting/AudioComponentProxy.h"

#include "hbe/AudioComponent.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(hsc::dom::AudioComponentProxy);

namespace hsc::dom {

AudioComponentProxy::AudioComponentProxy() : HvScriptObject(GetClassname()) {}

AudioComponentProxy::~AudioComponentProxy() = default;

const char* AudioComponentProxy::GetClassname() { return "AudioComponent"; }

const char* AudioComponentProxy::GetDescription() { return "An audio component of a clip or track."; }

void AudioComponentProxy::DefineObject()
{
    using namespace zvscripting;
    definition::Items<AudioComponentProxy> items;
    items.Property("name", &AudioComponentProxy::GetName, kAccess_ScriptingThread, "The name of the component.");
    items.Property("bypass", &AudioComponentProxy::GetBypass, kAccess_ScriptingThread,
                   "True if the component is bypassed.");
}

void AudioComponentProxy::Initialize(const Resolver& resolver) { resolver_ = resolver; }

// A missing resolver and a resolver that finds nothing end the same way: ThrowInvalidObject
// throws, so callers can use the returned pointer without a null check.
boost::intrusive_ptr<hbe::AudioComponent> AudioComponentProxy::GetComponent() const
{
    boost::intrusive_ptr<hbe::AudioComponent> component = resolver_ ? resolver_() : nullptr;
    if (!component)
        ThrowInvalidObject(true);
    return component;
}

zvcore::UTF16String AudioComponentProxy::GetName() const { return GetComponent()->GetDisplayName(); }

bool AudioComponentProxy::GetBypass() const { return GetComponent()->GetBypass(); }

} // namespace hsc::dom
