#pragma once
// The identity of a document's asset in its crash-recovery property list: the sub-list
// "AssetSpecifierPath" with the path, the media-import handler (its identifier and file type) and
// the handler's private settings. Lives beside the specifier rather than with the recovery folder:
// reading builds a specifier, which the recovery area below the assets cannot know. Beside it, the
// two files a document's record names: its auto-save copy and the file it was opened from.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/File.h"

namespace zvcore::proplist {
class PropList;
}

namespace app {

class AssetSpecifier;

/// Creates (replacing) the sub-list and writes "Path", "PlioxHandler" (the handler identifier's
/// text), "PlioxFileTypeId" and "PrivateSettings" into it; a null specifier writes the four keys
/// empty.
void AddAssetSpecifierToRecoveryData(const boost::intrusive_ptr<AssetSpecifier>& specifier,
                                     zvcore::proplist::PropList& list);

/// A new specifier from the sub-list or, when the entry is not a sub-list, from the flat keys of
/// the earlier form ("AssetSpecifierPath", "AssetSpecifierPlioxHandler",
/// "AssetSpecifierPlioxFileTypeId"; no private settings). Null when any entry of the form found
/// is missing or not text. Handler text that is no identifier gives the nil identifier.
boost::intrusive_ptr<AssetSpecifier> GetAssetSpecifierFromRecoveryData(const zvcore::proplist::PropList& list);

/// The file "AutoSaveFile" names; an empty file when the key is missing, empty or not text.
zvcore::filesupport::File GetAutoSaveFileFromRecoveryData(const zvcore::proplist::PropList& list);

/// Reads "OriginalFilePath" into `path`; false, leaving `path` untouched, when it is missing or not
/// text.
bool GetOriginalFilePathFromRecoveryData(const zvcore::proplist::PropList& list, zvcore::UTF16String& path);

} // namespace app
