// Reference-counted objects held by intrusive pointers.
#include "framework/misc/RefCountedObj.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The destructor counts into an integer owned by the test, so that integer must outlive every
// object. Copies point to the same counter.
class CTracked : public oxel::misc::CRefCountedObj
{
public:
    explicit CTracked(int& _destroyed) : m_Destroyed(&_destroyed) {}
    ~CTracked() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

}  // namespace

TEST(RefCountedObj, DeletesItselfWhenTheLastPointerGoes)
{
    int destroyed = 0;
    // The raw object starts with no references, and this pointer takes the first.
    boost::intrusive_ptr<CTracked> first(new CTracked(destroyed));
    EXPECT_EQ(1, first->GetRefCount());
    boost::intrusive_ptr<CTracked> second = first;
    EXPECT_EQ(2, first->GetRefCount());
    first.reset();
    EXPECT_EQ(0, destroyed);
    second.reset();
    EXPECT_EQ(1, destroyed);
}

TEST(RefCountedObj, ACopyStartsUnreferenced)
{
    int destroyed = 0;
    boost::intrusive_ptr<CTracked> source(new CTracked(destroyed));
    // Three holders plus the source pointer make four references.
    const std::vector<boost::intrusive_ptr<CTracked>> holders(3, source);
    ASSERT_EQ(4, source->GetRefCount());
    {
        // This copies the object, not the pointer. Had the count of 4 come along, it would be 5
        // here and the object would outlive the scope.
        boost::intrusive_ptr<CTracked> copy(new CTracked(*source));
        EXPECT_EQ(1, copy->GetRefCount());
    }
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(4, source->GetRefCount());

    // Assigning values between held objects leaves each one's count alone.
    boost::intrusive_ptr<CTracked> other(new CTracked(destroyed));
    *other = *source;
    // A count of 4 taken over from the source would never fall to zero, and the object would leak.
    EXPECT_EQ(1, other->GetRefCount());
    EXPECT_EQ(4, source->GetRefCount());
}
