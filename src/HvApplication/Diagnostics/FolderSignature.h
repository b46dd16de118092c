#pragma once
// Is a content folder signed, and signed by the maker?

#include <string_view>

#include "zvcore/filesupport/Dir.h"

namespace kpxsign {

/// True when the folder exists, its package signature verifies against the configured trust
/// anchors with every file of the folder listed and unchanged, and the signer's certificate names
/// the maker: its organisation equals the maker's company name (ignoring ASCII case) and its
/// country is the maker's two- or three-letter country code (blanks around it allowed). Any
/// failure gives false; nothing is reported or thrown.
bool VerifyFolderSignature(const zvcore::filesupport::Dir& folder);

/// The identity test alone, on the organisation and country values of a signer's subject (null
/// when the subject has none).
bool IsMakerIdentity(const char* organization, const char* country);

/// The maker's identity as this build knows it.
std::string_view MakerCompanyName();
std::string_view MakerCountryCode2();
std::string_view MakerCountryCode3();

} // namespace kpxsign
