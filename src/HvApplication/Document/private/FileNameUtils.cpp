#include "Document/FileNameUtils.h"

#include <string>
#include <string_view>

#include "Document/Document.h"
#include "Document/NewFileName.h"
#include "Document/private/ReplacementCharacter.h"
#include "zvcore/debug/Assert.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

namespace {

using zvcore::UTF16String;
using zvcore::utility::FileUtils;

// The longest file name (one path component) the file systems here accept, in UTF-8 bytes.
constexpr size_t kMaxFileNameBytes = 255;

bool IsSeparator(char16_t c) { return c == FileUtils::kFilePathSeparator || c == FileUtils::kFilePathSeparator_WIN; }

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u00A0' || (c >= u'\u2000' && c <= u'\u200B') || c == u'\u202F' ||
           c == u'\u205F' || c == u'\u3000';
}

// Not empty, not only blanks, no illegal character.
bool PassesNameCheck(std::u16string_view name)
{
    if (name.empty())
        return false;
    if (name.find_first_of(FileUtils::GetIllegalFilenameCharacters()) != std::u16string_view::npos)
        return false;
    for (char16_t c : name)
        if (!IsBlank(c))
            return true;
    return false;
}

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

// Device names that other systems reserve, alone or with an extension ("CON", "aux.txt", "LPT1").
bool IsDeviceName(std::u16string_view name)
{
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ')
        stem.remove_suffix(1);
    const UTF16String upper = zvcore::utility::ToUpperCase(stem);
    if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL")
        return true;
    return upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) && upper[3] >= u'1' &&
           upper[3] <= u'9';
}

// Reserved here ("." and "..", which FileUtils has to change) or on other systems.
bool IsReserved(const UTF16String& name)
{
    UTF16String copy = name;
    return FileUtils::ReplaceIllegalFileNameCharacters(copy, u'-') || IsDeviceName(name);
}

bool IsValidSingleName(std::u16string_view name)
{
    UTF16String owned(name);
    return PassesNameCheck(name) && !IsReserved(owned) && zvcore::UTF16to8(name).size() <= kMaxFileNameBytes;
}

// Outside text put into a name: nothing in it may act as a separator, so "/" and NUL (and a
// value that is "." or "..") go the FileUtils way and "\" the same way.
UTF16String CleanValue(UTF16String value, char16_t replacement)
{
    FileUtils::ReplaceIllegalFileNameCharacters(value, replacement);
    bool dropSeparator = replacement == u'\0' || IsSeparator(replacement);
    UTF16String out;
    out.reserve(value.size());
    for (char16_t c : value) {
        if (c != FileUtils::kFilePathSeparator_WIN)
            out += c;
        else if (!dropSeparator)
            out += replacement;
    }
    return out;
}

// An expanded name stays below its folder: no leading separator, and no "." or ".." component.
UTF16String KeepInsideFolder(const UTF16String& expanded, char16_t replacement)
{
    size_t start = 0;
    while (start < expanded.size() && IsSeparator(expanded[start]))
        ++start;
    UTF16String out;
    out.reserve(expanded.size() - start);
    while (start <= expanded.size()) {
        size_t end = start;
        while (end < expanded.size() && !IsSeparator(expanded[end]))
            ++end;
        UTF16String component = expanded.substr(start, end - start);
        if (component == u"." || component == u"..")
            FileUtils::ReplaceIllegalFileNameCharacters(component, replacement);
        out += component;
        if (end == expanded.size())
            break;
        out += expanded[end];
        start = end + 1;
    }
    return out;
}

const UTF16String* PlaceholderValue(char16_t letter, const UTF16String* values)
{
    // Order of `values`: name, audio title, artist, album, genre, track number, creation date.
    switch (AsciiUpper(letter)) {
    case u'N': return &values[0];
    case u'S': return &values[1];
    case u'A': return &values[2];
    case u'D': return &values[3];
    case u'G': return &values[4];
    case u'T': return &values[5];
    case u'Y': return &values[6];
    default: return nullptr;
    }
}

} // namespace

UTF16String BuildFilenameString(const UTF16String& filenameTemplate, const UTF16String& name,
                                const UTF16String& audioTitle, const UTF16String& artist, const UTF16String& album,
                                const UTF16String& genre, const UTF16String& creationDate, unsigned int trackNumber)
{
    char16_t replacement = filenames::GetReplacementCharacter();
    UTF16String cleanName = KeepInsideFolder(CleanValue(name, replacement), replacement);
    auto fallback = [&] { return cleanName.empty() ? utility::GetNewFileName() : cleanName; };
    if (filenameTemplate.empty())
        return fallback();

    const UTF16String values[] = {cleanName,
                                  CleanValue(audioTitle, replacement),
                                  CleanValue(artist, replacement),
                                  CleanValue(album, replacement),
                                  CleanValue(genre, replacement),
                                  zvcore::AsciiToUTF16(std::to_string(trackNumber)),
                                  CleanValue(creationDate, replacement)};
    UTF16String result = filenameTemplate;
    size_t pos = 0;
    while ((pos = result.find(u'%', pos)) != UTF16String::npos && pos + 1 < result.size()) {
        if (const UTF16String* value = PlaceholderValue(result[pos + 1], values)) {
            result.replace(pos, 2, *value);
            // Values are never scanned again, so a value holding "%N" stays as it is.
            pos += value->size();
        } else {
            ++pos;
        }
    }
    result = KeepInsideFolder(result, replacement);
    return result.empty() ? fallback() : result;
}

UTF16String BuildFilenameString(const UTF16String& filenameTemplate, const UTF16String& name,
                                const boost::intrusive_ptr<Document>& document)
{
    UTF16String audioTitle, artist, album, genre, creationDate;
    unsigned int trackNumber = 0;
    if (HV_CHECK(document, "BuildFilenameString needs a document")) {
        document->GetAudioTitle(audioTitle);
        document->GetArtist(artist);
        document->GetAlbum(album);
        document->GetGenre(genre);
        if (!document->GetTrackNumber(trackNumber))
            trackNumber = 0;
        document->GetCreationDate(creationDate);
    }
    return BuildFilenameString(filenameTemplate, name, audioTitle, artist, album, genre, creationDate, trackNumber);
}

bool IsValidFileName(const UTF16String& name, bool treatAsPath)
{
    if (name.empty())
        return false;
    if (!treatAsPath)
        return IsValidSingleName(name);
    // A path is taken relative to a folder the caller chose: one that starts at the root would
    // leave it, and one of separators alone names no file.
    if (IsSeparator(name.front()))
        return false;
    std::u16string_view rest(name);
    bool anyPart = false;
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        if (end > 0) {
            if (!IsValidSingleName(rest.substr(0, end)))
                return false;
            anyPart = true;
        }
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return anyPart;
}

bool IsReservedOSName(const UTF16String& name)
{
    if (!PassesNameCheck(name))
        return false;
    return IsReserved(name);
}

void ReplaceIllegalCharacters(UTF16String& name)
{
    if (name.empty())
        return;
    FileUtils::ReplaceIllegalFileNameCharacters(name, filenames::GetReplacementCharacter());
    if (name.empty())
        name = utility::GetNewFileName();
}

} // namespace app
