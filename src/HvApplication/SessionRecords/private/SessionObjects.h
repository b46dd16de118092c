#pragma once
// What the query and edit objects share: the words for numbered reports, text in and out, the
// guard that keeps exceptions away from plug-in code, progress reports and the error collector.

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "SessionRecords/HsdkString.h"
#include "SessionRecords/SessionInterfaces.h"
#include "hbe/ExtendedErrorInfo.h"
#include "hsdk/InterfaceImpl.h"
#include "hses/ISessionError.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app::session {

// --- words for numbered reports
/// 3000-3999 from the interchange table; otherwise, or when that is empty, the return-code text.
zvcore::UTF16String GetErrorCodeText(int32_t code);
/// 1-3 the conversion steps, 3000-3999 the interchange table, else empty.
zvcore::UTF16String GetProgressCodeText(int32_t code);
/// 200 the general warning, 3000-3999 the interchange table, else empty.
zvcore::UTF16String GetWarningCodeText(int32_t code);

// --- file URLs, in their form for this platform's paths
std::string PathToFileURL(std::string_view path);
std::string FileURLToPath(std::string_view url);

// --- exceptions stop here
/// Traces the exception being handled; never throws.
void TraceCaughtException(const char* where) noexcept;

/// Runs `body`; an exception gives `fallback` (and a trace line) instead.
template <class R, class F>
R Guarded(const char* where, R fallback, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        TraceCaughtException(where);
        return fallback;
    }
}

template <class F>
void Guarded(const char* where, F&& body) noexcept
{
    try {
        body();
    } catch (...) {
        TraceCaughtException(where);
    }
}

/// A new object, or null when making it fails.
template <class T, class... Args>
T* NewObject(Args&&... args) noexcept
{
    return Guarded("new session object", static_cast<T*>(nullptr),
                   [&] { return new T(std::forward<Args>(args)...); });
}

// --- records presented to plug-ins
/// The record a query or edit object presents, with the counted reference that keeps it: the
/// record's own, or that of the record holding it as a part (a clip's components, properties and
/// picture format). A plug-in may so keep the object after the session and the clip are gone.
template <class T>
class HeldRecord {
public:
    HeldRecord() = default;
    HeldRecord(std::nullptr_t) {}
    /// A record of its own; null presents a missing record.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    HeldRecord(boost::intrusive_ptr<U> record) : mRecord(record.get()), mOwner(std::move(record))
    {
    }
    /// `part`, a member of `owner`.
    template <class Owner>
    HeldRecord(const boost::intrusive_ptr<Owner>& owner, T& part) : mRecord(&part), mOwner(owner)
    {
    }

    T* get() const { return mRecord; }
    T* operator->() const { return mRecord; }
    T& operator*() const { return *mRecord; }
    explicit operator bool() const { return mRecord != nullptr; }

private:
    T* mRecord = nullptr;
    boost::intrusive_ptr<const zvcore::utility::RefCountedInterface> mOwner;
};

// --- text
/// A plug-in's zero-terminated text; null is the empty text.
inline zvcore::UTF16String TextArgument(const char16_t* text) { return text ? zvcore::UTF16String(text) : zvcore::UTF16String(); }
/// A new string object with a copy of `text`; null when that fails.
inline hsdk::IString* NewString(std::u16string_view text) noexcept { return NewObject<hsdk::String>(text); }

// --- progress
/// Words the message code, falling back on the plug-in's text, and asks `progress`; an empty or
/// failing callback lets the plug-in go on.
bool ReportProgress(const SessionProgressCallback& progress, int32_t current, int32_t count, int32_t messageCode,
                    const char16_t* text) noexcept;

/// The error collector of a session: one error text and a list of warnings.
class SessionError final : public hsdk::InterfaceImpl<hses::ISessionError, SessionError> {
public:
    void SetErrorCode(int32_t code) override;
    void SetErrorText(const char16_t* text) override;
    hsdk::IString* GetErrorText() override;
    bool IsErrorSet() override;
    void AddWarningCode(int32_t code) override;
    void AddWarningText(const char16_t* text) override;
    hsdk::IString* GetWarningText(uint32_t index) override;
    uint32_t GetWarningCount() override;
    void ClearWarnings() override;

    const hbe::ExtendedErrorInfo& GetErrorInfo() const { return mInfo; }

private:
    hbe::ExtendedErrorInfo mInfo;
};

} // namespace app::session
