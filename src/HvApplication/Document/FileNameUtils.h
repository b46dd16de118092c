#pragma once
// Building, checking and cleaning file names, with this platform's rules (zvcore's FileUtils:
// "/" and NUL are illegal, "." and ".." are reserved) plus the device names other systems reserve
// ("CON", "NUL", "COM1", ...), since files travel between systems.
//
// A name built from a template or from outside text never leaves the folder it is meant for:
// separators inside values are replaced, "." and ".." never stand as a component, and an empty
// result gets a default name. Main thread only.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class Dir;
class File;
} // namespace zvcore::filesupport

namespace app {

class Document;

/// Expands the "%" placeholders of `filenameTemplate` (letter case ignored): %N `name`,
/// %S `audioTitle`, %A `artist`, %D `album`, %G `genre`, %T `trackNumber` in decimal, %Y
/// `creationDate`. A "%" before any other character, or at the end, stays. "\" and "/" written
/// in the template separate sub-folders; those inside the values are replaced like illegal
/// characters. An empty template gives `name`; an empty result gives `name` or, when that is
/// empty too, the default name of a new file.
zvcore::UTF16String BuildFilenameString(const zvcore::UTF16String& filenameTemplate, const zvcore::UTF16String& name,
                                        const zvcore::UTF16String& audioTitle, const zvcore::UTF16String& artist,
                                        const zvcore::UTF16String& album, const zvcore::UTF16String& genre,
                                        const zvcore::UTF16String& creationDate, unsigned int trackNumber);

/// The same with the values read from `document`'s metadata (a value it lacks is empty, a missing
/// track number 0). @pre `document` is not null (a null one is reported and read as empty).
zvcore::UTF16String BuildFilenameString(const zvcore::UTF16String& filenameTemplate, const zvcore::UTF16String& name,
                                        const boost::intrusive_ptr<Document>& document);

/// Whether `name` can name a file: not empty, no illegal character, not only blanks, not a
/// reserved name, at most 255 bytes in UTF-8. With `treatAsPath` the name is a relative path: it
/// is split at "/" and "\", empty parts are skipped and every other part must pass; a path that
/// begins with a separator, or holds nothing but separators, is not valid.
bool IsValidFileName(const zvcore::UTF16String& name, bool treatAsPath);

/// Whether a name that could otherwise be valid is one a file system reserves ("." and "..",
/// or a device name such as "CON" or "lpt1.txt"). False for an empty or blank name, or one that
/// holds an illegal character.
bool IsReservedOSName(const zvcore::UTF16String& name);

/// Replaces, in place, every character a file name cannot hold by the first character of the
/// preference "IllegalFilenameReplacementChar" ("-" when it is absent; with an empty text the
/// characters are dropped). A reserved "." or ".." is replaced too. An empty name is left alone;
/// a name that would become empty gets the default name of a new file.
void ReplaceIllegalCharacters(zvcore::UTF16String& name);

/// A name for a new file in `folder`: `name` (through ReplaceIllegalCharacters) + `extension`
/// when `tryPlainNameFirst` and it is free, else the first free "<name>_<n><extension>" for n
/// from 1 (a folder of that name takes it too). No file is created. False, leaving `file` alone,
/// when the first 9,999 are taken or the extension would leave the folder.
bool CreateUniqueFile(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                      const zvcore::UTF16String& extension, zvcore::filesupport::File& file, bool tryPlainNameFirst);

} // namespace app
