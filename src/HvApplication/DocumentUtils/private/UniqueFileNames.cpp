#include "DocumentUtils/DocumentUtils.h"

#include <string>

#include "Asset/Asset.h"
#include "Document/DocumentManager.h"
#include "Document/FileNameUtils.h"
#include "Document/NewFileName.h"
#include "DocumentUtils/private/OpenWaveDocumentNames.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioFormat.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace app::DocumentUtils {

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

bool detail::IsOpenWaveDocumentNamed(const zvcore::UTF16String& name)
{
    DocumentManager& manager = DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it) {
        auto* wave = dynamic_cast<WaveDocument*>(it->get());
        boost::intrusive_ptr<Asset> asset = wave ? wave->GetAsset() : nullptr;
        if (asset && asset->GetDisplayName(true) == name)
            return true;
    }
    return false;
}

bool CreateUniqueFile(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                      const zvcore::UTF16String& extension, zvcore::filesupport::File& file, bool tryPlainNameFirst)
{
    return app::CreateUniqueFile(folder, name, extension, file, tryPlainNameFirst);
}

void MakeUniqueWaveFilePath(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& name,
                            const hbe::AudioFormat& format, zvcore::UTF16String& path)
{
    zvcore::UTF16String clean = name;
    ReplaceIllegalCharacters(clean);
    if (clean.empty())
        clean = utility::GetNewFileName();
    const zvcore::filesupport::File plain = InFolder(folder, clean);
    path = plain.FullPath();
    if (plain.IsEmpty())
        return;
    const zvcore::UTF16String extension = plain.GetExtension(true);
    const zvcore::UTF16String stem = path.substr(0, path.size() - extension.size());
    const zvcore::UTF16String prefix = stem + u" " + Decimal(format.GetSampleRate()) + u" ";
    // Every name in use is an existing file or an open document, so counting on always ends, and
    // never at a name in use (the plain path may be the source itself, which the write replaces).
    for (long long n = 1;; ++n) {
        const zvcore::filesupport::File candidate(prefix + Decimal(n) + u".wav");
        if (!Taken(candidate) && !detail::IsOpenWaveDocumentNamed(candidate.GetName())) {
            path = candidate.FullPath();
            return;
        }
    }
}

} // namespace app::DocumentUtils
