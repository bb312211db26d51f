// The operators' metamethod names.
#include "binding/Operators.h"

namespace tether::impl {

const char* GetOperatorName(int _index)
{
    // The order must follow the Operators enum: OperatorUnm is 5, and names[5] is "__unm". An
    // index outside 0 to 11 gives an empty string, not null.
    static const char* const names[OperatorCount] = {"__add", "__sub", "__mul",      "__div",    "__mod",
                                                     "__unm", "__eq",  "__lt",       "__le",     "__tostring",
                                                     "__concat", "__call"};
    return _index >= 0 && _index < OperatorCount ? names[_index] : "";
}

}  // namespace tether::impl
