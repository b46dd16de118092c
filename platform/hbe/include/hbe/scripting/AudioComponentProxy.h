#pragma once
// The script class "AudioComponent": a component of the model (a clip's volume or pan) as a
// script sees it, its name and bypass, both read-only. The object holds no component: its maker
// gives it a resolver that finds the live one on every call; once that finds none, every item
// raises the invalid-object error.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AudioComponent;
}

namespace hsc::dom {

class AudioComponentProxy : public HvScriptObject {
public:
    using Resolver = boost::function<boost::intrusive_ptr<hbe::AudioComponent>()>;

    AudioComponentProxy();
    ~AudioComponentProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Replaces the resolver.
    void Initialize(const Resolver& resolver);

    /// The live component; the invalid-object error when the resolver finds none (or is unset).
    boost::intrusive_ptr<hbe::AudioComponent> GetComponent() const;

private:
    zvcore::UTF16String GetName() const;
    bool GetBypass() const;

    Resolver resolver_;
};

} // namespace hsc::dom
