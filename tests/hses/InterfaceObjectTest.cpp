#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "hsdk/IString.h"
#include "hsdk/InterfaceImpl.h"
#include "hsdk/InterfacePtr.h"

namespace {

// A minimal object of the SDK's shape, telling the test when it is destroyed.
class Probe final : public hsdk::InterfaceImpl<hsdk::IString, Probe> {
public:
    explicit Probe(bool& destroyed) : destroyed_(destroyed) {}
    ~Probe() { destroyed_ = true; }
    uint32_t GetLength() override { return 0; }
    const char16_t* GetString() override { return u""; }
    void SetString(const char16_t*, uint32_t) override {}

private:
    bool& destroyed_;
};

int32_t CountInObject(hsdk::InterfaceBase* object)
{
    // The count sits right after the function table pointer: a plug-in may rely on that layout.
    int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const std::byte*>(object) + sizeof(void*), sizeof count);
    return count;
}

TEST(InterfaceObject, CountFollowsTheTableAndTheLastReleaseDestroys)
{
    bool destroyed = false;
    Probe* probe = new Probe(destroyed);
    EXPECT_EQ(CountInObject(probe), 0);
    probe->AddRef();
    probe->AddRef();
    EXPECT_EQ(CountInObject(probe), 2);
    probe->Release();
    EXPECT_FALSE(destroyed);
    probe->Release();
    EXPECT_TRUE(destroyed);
}

TEST(InterfaceObject, PointersHoldOneReferenceEach)
{
    bool destroyed = false;
    Probe* probe = new Probe(destroyed);
    {
        hsdk::InterfacePtr<hsdk::IString> first(probe);
        EXPECT_EQ(probe->GetRefCount(), 1);
        hsdk::InterfacePtr<hsdk::IString> copy = first;
        EXPECT_EQ(probe->GetRefCount(), 2);
        hsdk::InterfacePtr<hsdk::IString> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(probe->GetRefCount(), 2);
        first = moved; // the same object: the count stays
        EXPECT_EQ(probe->GetRefCount(), 2);
        first.Reset();
        EXPECT_EQ(probe->GetRefCount(), 1);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
