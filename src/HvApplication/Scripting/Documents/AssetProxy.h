#pragma once
// The script class "Asset": the media file behind a clip or a document, as its file path. The
// object holds no asset; its maker gives it a getter that finds the live asset, asked again on
// every call. Once the getter finds none, "path" answers "" and the object is invalid.
//
// Excluded (published only while excluded classes are shown). "path" runs on the calling
// (scripting) thread, which reads the model while the main thread is parked.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptObject.h"

namespace app {
class Asset;
}

namespace hsc::dom {

class AssetProxy : public zvscripting::ScriptObject {
public:
    using AssetGetter = boost::function<boost::intrusive_ptr<app::Asset>()>;

    AssetProxy();
    ~AssetProxy() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// The getter of the live asset (empty pointer once it is gone); replaces an earlier one.
    void Initialize(const AssetGetter& getter);

    /// True for another "Asset" object whose getter gives the same asset (both none included).
    /// @throws boost::bad_function_call before Initialize (a script sees the type 16 text).
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    /// The asset's file path; "" when it has no specifier (a document never saved) or its path is
    /// empty. "" and the object invalidated when the asset is gone.
    /// @throws boost::bad_function_call before Initialize.
    zvcore::UTF16String GetPath();

    AssetGetter assetGetter_;
};

} // namespace hsc::dom
