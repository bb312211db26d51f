// Thread initialisation pairing, the class table, the default interface answer and new GUIDs.
#include "platform/win32/Com.h"

#include <gtest/gtest.h>

namespace {

// Checks thread initialisation, class creation through a table of registered factories, and new
// GUIDs. The creation test passes MakeCounted to the table under kClass and asks for objects by
// CLSID. Each CCounted adds itself to the shared s_Live count and leaves it when its last
// reference goes, so the count shows whether a path leaked an object. That test ends by
// registering null for kClass, which makes the class unknown again.
constexpr CLSID kClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID kOtherInterface = {0x87654321, 0x4321, 0x8765, {8, 7, 6, 5, 4, 3, 2, 1}};

class CCounted : public IUnknown
{
public:
    static int s_Live;
    CCounted() { ++s_Live; }
    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Private, so an object can only live on the heap and end through Release.
    ~CCounted() override { --s_Live; }
    // The first reference belongs to whoever called new.
    ULONG m_References = 1;
};

int CCounted::s_Live = 0;

HRESULT MakeCounted(REFIID _iid, void** _object)
{
    auto* object = new CCounted;
    HRESULT result = object->QueryInterface(_iid, _object);
    // Gives up the creator's reference. When the interface was found the count goes 1, 2, 1 and
    // the caller owns the object; when it was not, it goes 1, 0 and the object is deleted here.
    object->Release();
    return result;
}

TEST(Com, InitialisationPairsPerThread)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();                           // an extra call does not unbalance the next pair
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(Com, CreatesOnlyRegisteredClassesAndAnswersTheirInterfaces)
{
    // Not null at the start, so the null check below proves that the failed call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    platform::RegisterComClass(kClass, MakeCounted);
    ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CCounted::s_Live, 1);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(CCounted::s_Live, 0);

    // An interface the object does not have: no object, nothing leaked.
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, kOtherInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CCounted::s_Live, 0);

    auto* outer = new CCounted;
    EXPECT_EQ(CoCreateInstance(kClass, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    outer->Release();
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

    platform::RegisterComClass(kClass, nullptr);
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

TEST(Com, MakesDistinctRandomGuids)
{
    GUID first{};
    GUID second{};
    ASSERT_EQ(CoCreateGuid(&first), S_OK);
    ASSERT_EQ(CoCreateGuid(&second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.Data3 >> 12, 4);                // the random version
    EXPECT_EQ(first.Data4[0] >> 6, 2);              // the standard variant
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

}  // namespace
