#pragma once
// The script event of a change in an inter-application connection's state: whether the link is
// up now, and the name of the application at its other end. Raised on the object that owns the
// connection, with the one type kEventType_ServerConnectionStateChanged, published as
// TandrelConnectionEvent.EVENT_CONNECTION. Its properties are read-only: the raising object's
// set-up fills the event once before delivery.

#include <string>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class TandrelConnectionEvent : public zvscripting::ScriptEventObject {
public:
    TandrelConnectionEvent();
    ~TandrelConnectionEvent() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// "TandrelConnectionEvent.Connection".
    static const std::string kEventType_ServerConnectionStateChanged;

    bool GetConnected() const { return connected_; }
    void SetConnected(bool connected) { connected_ = connected; }
    zvcore::UTF16String GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name);

private:
    bool connected_ = false;
    zvcore::UTF16String name_;
};

} // namespace hsc::dom
