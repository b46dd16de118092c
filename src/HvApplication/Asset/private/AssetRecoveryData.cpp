/*
 * Saves an asset specifier into a recovery property list and rebuilds it from one, and reads back
 * the auto-save and original file paths. The writer nests the specifier's four strings in a
 * sub-list. The reader takes that nested form or a flat one whose keys sit directly in the given
 * list, and both forms end in the same rebuilding code.
 */
#include "Asset/AssetRecoveryData.h"

#include "Asset/AssetSpecifier.h"
#include "Constants/PropertyListKeys.h"
#include "zvcore/proplist/PropList.h"

namespace app {

// A null specifier still creates the sub-list, with four empty strings in it.
void AddAssetSpecifierToRecoveryData(const boost::intrusive_ptr<AssetSpecifier>& specifier,
                                     zvcore::proplist::PropList& list)
{
    zvcore::UTF16String path, handler, fileType, privateSettings;
    if (specifier) {
        path = specifier->GetPath();
        handler = specifier->GetPlioxHandlerID().handlerID.AsString();
        fileType = specifier->GetPlioxHandlerID().fileTypeID;
        privateSettings = specifier->GetPrivateSettings();
    }
    zvcore::proplist::PropList* sub = list.NewSubList(kRecoveryKey_AssetSpecifier);
    sub->SetValue(kRecoveryKey_Path, path);
    sub->SetValue(kRecoveryKey_PlioxHandler, handler);
    sub->SetValue(kRecoveryKey_PlioxFileTypeId, fileType);
    sub->SetValue(kRecoveryKey_PrivateSettings, privateSettings);
}

boost::intrusive_ptr<AssetSpecifier> GetAssetSpecifierFromRecoveryData(const zvcore::proplist::PropList& list)
{
    zvcore::UTF16String path, handler, fileType, privateSettings;
    bool complete = false;
    if (list.GetPropertyType(kRecoveryKey_AssetSpecifier) == zvcore::proplist::kPropertyType_PropList) {
        const zvcore::proplist::PropList* sub = list.GetSubList(kRecoveryKey_AssetSpecifier);
        // The reads are chained, so the first value that cannot be read leaves `complete` false
        // and the result is null, never a half-filled specifier.
        complete = sub->GetValue(kRecoveryKey_Path, path) && sub->GetValue(kRecoveryKey_PlioxHandler, handler) &&
                   sub->GetValue(kRecoveryKey_PlioxFileTypeId, fileType) &&
                   sub->GetValue(kRecoveryKey_PrivateSettings, privateSettings);
    } else {
        // The flat form has no key for private settings, so they stay empty and are not required
        // here.
        complete = list.GetValue(kRecoveryKey_AssetSpecifierPath, path) &&
                   list.GetValue(kRecoveryKey_AssetSpecifierPlioxHandler, handler) &&
                   list.GetValue(kRecoveryKey_AssetSpecifierPlioxFileTypeId, fileType);
    }
    if (!complete)
        return nullptr;
    zvcore::utility::Guid id;
    zvcore::utility::Guid::StringToGUID(std::u16string_view(handler), id);
    boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier);
    specifier->SetPath(path);
    specifier->SetPlioxHandlerID(hbe::PlioxHandlerID(id, fileType));
    specifier->SetPrivateSettings(privateSettings);
    return specifier;
}

// A missing path and an empty one give the same result, a default File.
zvcore::filesupport::File GetAutoSaveFileFromRecoveryData(const zvcore::proplist::PropList& list)
{
    zvcore::UTF16String path;
    if (!list.GetValue(kRecoveryKey_AutoSaveFile, path) || path.empty())
        return {};
    return zvcore::filesupport::File(path);
}

// Unlike the auto-save path, an empty value is not treated as missing.
bool GetOriginalFilePathFromRecoveryData(const zvcore::proplist::PropList& list, zvcore::UTF16String& path)
{
    return list.GetValue(kRecoveryKey_OriginalFilePath, path);
}

} // namespace app
