// Two-dimensional vectors of floats and of 32-bit ints.
#include "framework/misc/Vector.h"

#include "framework/misc/Assert.h"
#include "framework/misc/MathUtils.h"

namespace oxel::misc {

void Vector<float>::Normalize()
{
    const float factor = InvSqrt(X * X + Y * Y);
    X *= factor;
    Y *= factor;
}

Vector<int> Vector<int>::operator/(int _divisor) const
{
    if (!OXEL_ASSERT(_divisor != 0))
        return *this;
    // -1 is a negation, which wraps for the smallest int where the division would trap.
    if (_divisor == -1)
        return -*this;
    return Vector(X / _divisor, Y / _divisor);
}

}  // namespace oxel::misc
