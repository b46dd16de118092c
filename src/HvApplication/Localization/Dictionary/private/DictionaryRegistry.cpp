/*
 * Keeps a process-wide list of dictionaries and sends each request to the one with the given
 * number. The public calls all go through GetOrCreate, so a number can be loaded, looked up or
 * made the default without being set up first, and asking for an unused number leaves an empty
 * dictionary behind.
 */
#include "Localization/Dictionary/private/DictionaryRegistry.h"

#include <istream>
#include <memory>
#include <utility>
#include <vector>

#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace dorvix_private {

namespace {

using Registry = std::vector<std::pair<uint32_t, std::unique_ptr<DictionaryImpl>>>;

// Built on the first call, so it is ready even for callers that run during static initialisation.
Registry& Entries()
{
    static Registry registry;
    return registry;
}

} // namespace

DictionaryImpl& DictionaryRegistry::GetOrCreate(uint32_t number)
{
    Registry& registry = Entries();
    for (auto& [n, dictionary] : registry)
        if (n == number)
            return *dictionary;
    // The list holds pointers, so a dictionary keeps its address when the list grows and
    // references given out earlier stay valid.
    registry.emplace_back(number, std::make_unique<DictionaryImpl>(false));
    return *registry.back().second;
}

bool DictionaryRegistry::LoadIntoRegistry(std::istream& stream, uint32_t number)
{
    DictionaryImpl& dictionary = GetOrCreate(number);
    // This load's own result: the loaded flag stays cleared after any earlier failure.
    const uint32_t failures = dictionary.FailureCount();
    dictionary.LoadFromStream(&stream);
    return dictionary.FailureCount() == failures;
}

void DictionaryRegistry::SetDefaultDictionary(uint32_t number)
{
    DictionaryImpl::SetDefaultDictionary(&GetOrCreate(number));
}

StringImpl DictionaryRegistry::GetStringByKey(uint32_t number, const char* key, EncodingSelector encoding)
{
    return GetOrCreate(number).GetString(key, encoding);
}

StringImpl DictionaryRegistry::GetStringByNumber(uint32_t number, uint32_t entryNumber)
{
    return GetOrCreate(number).GetStringByNumber(entryNumber);
}

} // namespace dorvix_private
