#include "hbe/AppConstants.h"

namespace hbe {

zvcore::UTF16String AppConstants::GetCompanyName() { return u"Orvane"; }

zvcore::UTF16String AppConstants::GetAppName() { return u"Halvern"; }

// Bumped only when the preference files change in a way older versions cannot read.
zvcore::UTF16String AppConstants::GetPrefsVersion() { return u"1.0"; }

zvcore::UTF16String AppConstants::GetMajorMinor(int versionType) { return versionType == 0 ? u"1.0" : u""; }

zvcore::UTF16String AppConstants::GetVersionBuild(int versionType)
{
    return versionType == 0 ? GetMajorMinor(0) + u".0.1" : u"";
}

} // namespace hbe
