#pragma once
// The script class "QencFormat": one output format of the encoder, as a "QencFormatsEvent" gives
// it. It shows the format's name and file name extension and asks the encoder for the format's
// presets; the answer comes later as a "QencPresetsEvent" raised on the format object itself, with
// new "QencPreset" objects (an answer for an object the script has let go is dropped). Made by the
// factory without a format and given one once, right after, by the server object that fills the
// event; without one its texts are empty and requestPresets answers false and brings no event.
// Members run on the scripting thread, answers on the link's.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "Scripting/Encoder/AnsweringScriptObject.h"
#include "hmc/qencsupport/Format.h"
#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class QencFormatObject : public AnsweringScriptObject {
public:
    QencFormatObject();
    ~QencFormatObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Shows `format` from now on.
    void Initialize(const boost::intrusive_ptr<hmc::qencsupport::Format>& format);

private:
    using PresetList = hmc::qencsupport::PresetList;
    using PresetsFunction =
        boost::function<void(bool, const PresetList&, const PresetList&, const PresetList&)>;

    zvcore::UTF16String GetName() const;
    zvcore::UTF16String GetExtension() const;
    /// True when the request went to the encoder; false, with no event to follow, without a format.
    bool RequestPresets();

    void GetPresetsCallback(bool success, const PresetList& user, const PresetList& matchSource,
                            const PresetList& system);
    /// New "QencPreset" objects for each list, in order.
    static void OnSetupPresetsEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                    const PresetList& user, const PresetList& matchSource, const PresetList& system);

    boost::shared_ptr<PresetsFunction> presetsCallback_;
    boost::intrusive_ptr<hmc::qencsupport::Format> format_;
};

} // namespace hsc::dom
