#include "Document/FileNameUtils.h"

#include <string>

#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app {

namespace {

zvcore::UTF16String Decimal(long long n) { return zvcore::AsciiToUTF16(std::to_string(n)); }

/// The file `name` in `folder`, or an empty file when the name would leave the folder.
zvcore::filesupport::File InFolder(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name)
{
    try {
        return zvcore::filesupport::File(folder, name, false);
    } catch (const zvcore::filesupport::file_exception&) {
        return {};
    }
}

/// A folder of that name takes the name as much as a file does.
bool Taken(const zvcore::filesupport::File& file)
{
    return file.Exists() || zvcore::filesupport::Dir(file.FullPath()).Exists();
}

} // namespace

bool CreateUniqueFile(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                      const zvcore::UTF16String& extension, zvcore::filesupport::File& file, bool tryPlainNameFirst)
{
    zvcore::UTF16String clean = name;
    ReplaceIllegalCharacters(clean);
    if (tryPlainNameFirst) {
        const zvcore::filesupport::File plain = InFolder(folder, clean + extension);
        if (plain.IsEmpty())
            return false;
        if (!Taken(plain)) {
            file = plain;
            return true;
        }
    }
    for (int n = 1; n < 10000; ++n) {
        const zvcore::filesupport::File candidate = InFolder(folder, clean + u"_" + Decimal(n) + extension);
        if (candidate.IsEmpty())
            return false;
        if (!Taken(candidate)) {
            file = candidate;
            return true;
        }
    }
    return false;
}

} // namespace app
