#pragma once
// The product's identity as the back end reports it: the names that make up its folders.

#include "zvcore/UTF16String.h"

namespace hbe {

class AppConstants {
public:
    /// "Orvane".
    static zvcore::UTF16String GetCompanyName();
    /// "Halvern".
    static zvcore::UTF16String GetAppName();
    /// The version component of the product's preference and shared folders.
    static zvcore::UTF16String GetPrefsVersion();
    /// The product's version as "major.minor" for version type 0, the application's own version
    /// ("1.0"); empty for any other type.
    static zvcore::UTF16String GetMajorMinor(int versionType);
    /// The version and build for version type 0 ("1.0.0.1"); empty for any other type.
    static zvcore::UTF16String GetVersionBuild(int versionType);

    /// The application's folder inside the temporary folder, for this version: the unversioned
    /// folder followed by the preferences version, ending in a separator. Not created here.
    static zvcore::UTF16String GetApplicationSpecificTempFolder();
    /// The same folder without the version component, ending in a separator.
    static zvcore::UTF16String GetApplicationSpecificTempFolderUnversioned();
};

} // namespace hbe
