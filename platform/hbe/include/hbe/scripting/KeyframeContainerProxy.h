#pragma once
// The script class "KeyframeContainer": the keyframes of one parameter of a component, found again
// on every use through the function its maker binds (an effect's parameter follows its effect
// around the rack; once the effect is gone the function finds none). An object never bound, or
// whose function finds no container, raises the invalid-object error.

#include <memory>

#include <boost/function.hpp>

#include "hbe/scripting/HvScriptObject.h"
#include "hvc/KeyframeContainer.h"

namespace hsc::dom {

class KeyframeContainerProxy : public HvScriptObject {
public:
    /// Answers the container as it is now (null when its parameter is gone); the answer keeps it
    /// alive while held.
    using Resolver = boost::function<std::shared_ptr<hvc::KeyframeContainer>()>;

    KeyframeContainerProxy();
    ~KeyframeContainerProxy() override;

    static const char* GetClassname() { return "KeyframeContainer"; }
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(const Resolver& resolver);

    /// The container now; null when unbound or gone.
    std::shared_ptr<hvc::KeyframeContainer> GetKeyframeContainer() const;

private:
    /// "length": the number of keyframes.
    int GetLength() const;

    Resolver resolver_;
};

} // namespace hsc::dom
