#include "Localization/Dictionary/VernilDictionaryHolder.h"

#include <istream>

#include "Localization/Dictionary/HSErrException.h"
#include "Localization/Dictionary/StringImpl.h"
#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace app {

using dorvix_private::DictionaryImpl;

VernilDictionaryHolder::VernilDictionaryHolder(std::unique_ptr<DictionaryImpl> impl) : impl_(std::move(impl)) {}

VernilDictionaryHolder::~VernilDictionaryHolder() = default;

std::unique_ptr<VernilDictionaryHolder> VernilDictionaryHolder::Create(bool arrayMode)
{
    return std::unique_ptr<VernilDictionaryHolder>(
        new VernilDictionaryHolder(std::make_unique<DictionaryImpl>(arrayMode)));
}

std::unique_ptr<VernilDictionaryHolder> VernilDictionaryHolder::CreateCopy(const VernilDictionaryHolder& other)
{
    return std::unique_ptr<VernilDictionaryHolder>(new VernilDictionaryHolder(DictionaryImpl::CreateCopy(*other.impl_)));
}

void VernilDictionaryHolder::Assign(const VernilDictionaryHolder& other) { impl_->Assign(*other.impl_); }

void VernilDictionaryHolder::LoadFromStream(std::istream& stream) { impl_->LoadFromStream(&stream); }

bool VernilDictionaryHolder::TryLoadFromStream(std::istream& stream)
{
    const uint32_t failures = impl_->FailureCount();
    try {
        impl_->LoadFromStream(&stream);
    } catch (const HSErrException&) {
        impl_->ClearLoaded();
    }
    return impl_->FailureCount() == failures;
}

bool VernilDictionaryHolder::IsLoaded() const { return impl_->IsLoaded(); }

bool VernilDictionaryHolder::Contains(const char* key) const { return impl_->Contains(key); }

bool VernilDictionaryHolder::GetOwnStringPointer(const char* key, const char16_t*& text, uint32_t& length) const
{
    std::u16string_view found;
    if (!impl_->LookUpOwnText(key, found))
        return false;
    text = found.data();
    length = static_cast<uint32_t>(found.size());
    return true;
}

VernilStringHolder VernilDictionaryHolder::GetString(const char* key, const uint32_t* encoding) const
{
    return VernilStringHolder(impl_->GetString(key, encoding));
}

VernilStringHolder VernilDictionaryHolder::GetStringByNumber(uint32_t number) const
{
    return VernilStringHolder(impl_->GetStringByNumber(number));
}

VernilStringHolder VernilDictionaryHolder::GetLocaleName() const { return VernilStringHolder(impl_->GetLocaleName()); }

VernilStringHolder VernilDictionaryHolder::GetSecondaryTextByNumber(uint32_t number) const
{
    return VernilStringHolder(impl_->GetSecondaryTextByNumber(number));
}

VernilStringHolder VernilDictionaryHolder::GetSecondaryTextByKey(const char* key) const
{
    return VernilStringHolder(impl_->GetSecondaryTextByKey(key));
}

bool VernilDictionaryHolder::GetStringPointerByNumber(uint32_t number, const char16_t*& text, uint32_t& length) const
{
    return impl_->GetStringPointerByNumber(number, text, length);
}

bool VernilDictionaryHolder::GetStringPointer(const char* key, const char16_t*& text, uint32_t& length) const
{
    return impl_->GetStringPointer(key, text, length);
}

} // namespace app
