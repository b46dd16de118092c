#pragma once
// The global component of every run: its one item, "app", gives the application object, made
// through the object factory when the component is made (once per run) and the same on every read.

#include <boost/intrusive_ptr.hpp>

#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class GlobalObject : public zvscripting::ScriptComponent {
public:
    /// Asks the factory for an object of the application class; an empty answer is kept as it is.
    GlobalObject();
    ~GlobalObject() override;

    /// The application object (a new reference), or null.
    boost::intrusive_ptr<zvscripting::ScriptObject> GetApplicationObject() const;

    /// Declares "app" on the component's definition.
    static void DefineComponent();

private:
    boost::intrusive_ptr<zvscripting::ScriptObject> application_;
};

} // namespace hsc::dom
