#include "Localization/StringDictionaryInstance.h"

#include <cstring>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <vector>

#include "Localization/Dictionary/VernilDictionaryHolder.h"
#include "Localization/private/LocalizationLock.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/RegularFileReader.h"

namespace app {

namespace localization {

zvcore::threads::RecursiveMutex& Mutex()
{
    // Kept to process exit on purpose: a text may still be asked for while statics are destroyed.
    static auto* const mutex = new zvcore::threads::RecursiveMutex;
    return *mutex;
}

} // namespace localization

using zvcore::threads::RecursiveLock;

namespace {

// The default text after the key's "=", as it is, unless it needs the escape processing only the
// dictionary does ("#" and "{" start escapes): false then. This runs for nearly every text the
// module shows: ASCII text, nearly all of it, is widened unit by unit in the same pass that checks
// it; any other goes through the full conversion.
bool TakeDefaultText(const char* text, zvcore::UTF16String& out)
{
    const size_t length = std::strcspn(text, "#{");
    if (text[length] != '\0')
        return false;
    out.resize(length);
    char16_t* units = out.data();
    unsigned seen = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        seen |= byte;
        units[i] = byte;
    }
    if (seen >= 0x80)
        out = zvcore::UTF8to16(std::string_view(text, length));
    return true;
}

// The units of a string the holder has.
zvcore::UTF16String Units(const VernilStringHolder& string)
{
    const char16_t* units = nullptr;
    uint32_t length = 0;
    string.GetData(units, length);
    return zvcore::UTF16String(units, length);
}

/// An input stream over an open file descriptor, which it owns and closes.
class DictionaryFileStream : public std::istream {
public:
    explicit DictionaryFileStream(int fd) : std::istream(nullptr), buffer_(fd, std::ios::in | std::ios::binary)
    {
        rdbuf(&buffer_);
        if (!buffer_.is_open())
            setstate(std::ios::failbit);
    }

private:
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

} // namespace

struct StringDictionaryInstance::Impl {
    std::unique_ptr<VernilDictionaryHolder> dictionary = VernilDictionaryHolder::Create();
    // False while the dictionary is surely empty (nothing loaded or handed out since it was made),
    // so that English, which loads no dictionary, asks it nothing it cannot hold.
    bool mayHoldEntries = false;
    // One per file loaded, kept open until the dictionary is reset; destroyed before it.
    std::vector<std::unique_ptr<std::istream>> streams;

    /// TryGetLocalizedString under the lock its caller holds.
    bool TryGet(const char* key, zvcore::UTF16String& text) const;
};

StringDictionaryInstance::StringDictionaryInstance() : impl_(std::make_unique<Impl>()) {}

StringDictionaryInstance::~StringDictionaryInstance() = default;

VernilDictionaryHolder& StringDictionaryInstance::Dictionary()
{
    impl_->mayHoldEntries = true;
    return *impl_->dictionary;
}

bool StringDictionaryInstance::Impl::TryGet(const char* key, zvcore::UTF16String& text) const
{
    // The dictionary's own text, read in place; an empty one counts as none.
    const char16_t* units = nullptr;
    uint32_t length = 0;
    if (mayHoldEntries && dictionary->GetOwnStringPointer(key, units, length)) {
        if (length == 0)
            return false;
        text.assign(units, length);
        return true;
    }
    // Most keys have no translation: their default text is taken as it is unless it needs the
    // dictionary's escape processing.
    if (const char* equals = key ? std::strchr(key, '=') : nullptr)
        if (TakeDefaultText(equals + 1, text))
            return true;
    const VernilStringHolder found = dictionary->GetString(key);
    if (found.IsEmpty())
        return false;
    text = Units(found);
    return true;
}

bool StringDictionaryInstance::TryGetLocalizedString(const char* key, zvcore::UTF16String& text) const
{
    RecursiveLock lock(localization::Mutex());
    return impl_->TryGet(key, text);
}

zvcore::UTF16String StringDictionaryInstance::GetLocalizedString(const char* key) const
{
    zvcore::UTF16String text;
    {
        RecursiveLock lock(localization::Mutex());
        if (impl_->TryGet(key, text))
            return text;
    }
    return key ? zvcore::UTF8to16(key) : zvcore::UTF16String();
}

zvcore::UTF16String StringDictionaryInstance::GetLocalizedStringByNumber(uint32_t number) const
{
    RecursiveLock lock(localization::Mutex());
    const VernilStringHolder found = impl_->dictionary->GetStringByNumber(number);
    return found.IsEmpty() ? zvcore::UTF16String() : Units(found);
}

StringDictionaryInstance& GetStringDictionaryInstance()
{
    static StringDictionaryInstance instance;
    return instance;
}

bool LoadLocalizedDictionary(const zvcore::UTF16String& path)
{
    if (path.empty())
        return false;
    // A dictionary comes from outside: only a regular file is read, and a FIFO or device in its
    // place is refused without waiting on it.
    zvcore::filesupport::RegularFileReader file(zvcore::filesupport::File(path).NativePath());
    if (!file.IsOpen())
        return false;
    StringDictionaryInstance& holder = GetStringDictionaryInstance();
    RecursiveLock lock(localization::Mutex());
    auto stream = std::make_unique<DictionaryFileStream>(file.Release());
    std::istream& in = *stream;
    holder.impl_->streams.push_back(std::move(stream));
    if (!in.good())
        return false;
    holder.impl_->mayHoldEntries = true;
    // This load's own result: the dictionary's loaded flag stays cleared after any failure.
    return holder.impl_->dictionary->TryLoadFromStream(in);
}

void ResetStringDictionary(StringDictionaryInstance& holder)
{
    RecursiveLock lock(localization::Mutex());
    holder.impl_->dictionary = VernilDictionaryHolder::Create();
    holder.impl_->mayHoldEntries = false;
    holder.impl_->streams.clear();
}

} // namespace app
