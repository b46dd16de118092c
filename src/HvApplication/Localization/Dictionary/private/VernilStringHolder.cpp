#include "Localization/Dictionary/VernilStringHolder.h"

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/DictionaryRegistry.h"

namespace app {

using dorvix_private::StringImpl;

VernilStringHolder::VernilStringHolder(StringImpl string) : string_(std::make_unique<StringImpl>(std::move(string))) {}

VernilStringHolder::VernilStringHolder(const VernilStringHolder& other)
    : string_(other.string_ ? std::make_unique<StringImpl>(*other.string_) : nullptr)
{
}

VernilStringHolder& VernilStringHolder::operator=(const VernilStringHolder& other)
{
    if (this != &other)
        string_ = other.string_ ? std::make_unique<StringImpl>(*other.string_) : nullptr;
    return *this;
}

VernilStringHolder::VernilStringHolder(VernilStringHolder&&) noexcept = default;
VernilStringHolder& VernilStringHolder::operator=(VernilStringHolder&&) noexcept = default;
VernilStringHolder::~VernilStringHolder() = default;

VernilStringHolder VernilStringHolder::Create() { return VernilStringHolder(StringImpl()); }

VernilStringHolder VernilStringHolder::CreateCopy(const VernilStringHolder& other) { return other; }

VernilStringHolder VernilStringHolder::CreateFromInteger(int value)
{
    return VernilStringHolder(StringImpl::FromInteger(value));
}

VernilStringHolder VernilStringHolder::CreateFromDictionaryNumber(uint32_t number, uint32_t dictionaryNumber)
{
    return VernilStringHolder(dorvix_private::DictionaryRegistry::GetStringByNumber(dictionaryNumber, number));
}

VernilStringHolder VernilStringHolder::CreateFromDictionaryKey(const char* key, uint32_t dictionaryNumber,
                                                               const uint32_t* encoding)
{
    return VernilStringHolder(dorvix_private::DictionaryRegistry::GetStringByKey(dictionaryNumber, key, encoding));
}

void VernilStringHolder::Destroy() { string_.reset(); }

const StringImpl& VernilStringHolder::String() const
{
    if (!string_)
        throw HSErrException(HSErrException::kBadParameter);
    return *string_;
}

void VernilStringHolder::GetData(const char16_t*& units, uint32_t& length) const
{
    const StringImpl& s = String();
    units = s.GetData();
    length = s.Length();
}

uint32_t VernilStringHolder::GetLengthWithTerminator() const
{
    return string_ ? string_->GetLengthWithTerminator() : 1;
}

uint32_t VernilStringHolder::CopyTo(char16_t* buffer, uint32_t capacity, bool throwIfShort) const
{
    return string_ ? string_->CopyTo(buffer, capacity, throwIfShort) : StringImpl().CopyTo(buffer, capacity, throwIfShort);
}

bool VernilStringHolder::IsEmpty() const { return !string_ || string_->IsEmpty(); }

void VernilStringHolder::SetFromMultibyte(const char* bytes, uint32_t length, const uint32_t* encoding)
{
    string_ = std::make_unique<StringImpl>(StringImpl::FromMultibyte(bytes, length, encoding));
}

void VernilStringHolder::SetFromLengthPrefixed(const unsigned char* bytes, uint32_t length, const uint32_t* encoding)
{
    if (!bytes || length == 0) {
        string_ = std::make_unique<StringImpl>();
        return;
    }
    string_ = std::make_unique<StringImpl>(
        StringImpl::FromMultibyte(reinterpret_cast<const char*>(bytes + 1), length - 1, encoding));
}

void VernilStringHolder::SetFromUnicode(const char16_t* units, uint32_t length)
{
    string_ = std::make_unique<StringImpl>(units, units ? length : 0);
}

} // namespace app
