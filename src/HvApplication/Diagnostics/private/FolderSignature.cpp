#include "Diagnostics/FolderSignature.h"

#include <cstring>

#include "kpxsign/KPXSignLib.h"
#include "zvcore/UTF16String.h"

#ifndef HV_SIGNER_ORGANIZATION
#error "HV_SIGNER_ORGANIZATION (the maker's company name) is a setting of the build"
#endif
#ifndef HV_SIGNER_COUNTRY2
#error "HV_SIGNER_COUNTRY2 (the maker's two-letter country code) is a setting of the build"
#endif
#ifndef HV_SIGNER_COUNTRY3
#error "HV_SIGNER_COUNTRY3 (the maker's three-letter country code) is a setting of the build"
#endif

namespace kpxsign {

namespace {

// The six ASCII white-space characters.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view TrimSpace(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string_view MakerCompanyName() { return HV_SIGNER_ORGANIZATION; }
std::string_view MakerCountryCode2() { return HV_SIGNER_COUNTRY2; }
std::string_view MakerCountryCode3() { return HV_SIGNER_COUNTRY3; }

bool IsMakerIdentity(const char* organization, const char* country)
{
    using zvcore::utility::CaseInsensitive::StringEquals;
    if (!organization || !country)
        return false;
    // The whole organisation, not a prefix or a part of it: "<company> Fake Ltd" is somebody else.
    if (!StringEquals(std::string_view(organization), MakerCompanyName()))
        return false;
    const std::string_view code = TrimSpace(country);
    return StringEquals(code, MakerCountryCode2()) || StringEquals(code, MakerCountryCode3());
}

bool VerifyFolderSignature(const zvcore::filesupport::Dir& folder)
{
    if (!folder.Exists())
        return false;
    const std::string path = zvcore::UTF16toStdString(folder.FullPath());

    KPXSignResult result;
    std::memset(&result, 0, sizeof result);
    // Every file must be listed: a file slipped into a signed folder makes it unsigned.
    if (KPXSign_verify(path.c_str(), nullptr, 0, &result, true) != KPXSIGN_OK || result.status == 0)
        return false;
    // The subject's attributes by type, as the library read them from the certificate: the
    // one-line subject text cannot be split safely, since "/" may occur inside a value.
    return IsMakerIdentity(result.organization, result.country);
}

} // namespace kpxsign
