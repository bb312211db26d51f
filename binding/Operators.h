// The operators a class may register, as indices of its metatable's handlers.
#pragma once

namespace tether::impl {

// Operator indices of the object metatables.
enum Operators
{
    OperatorAdd,
    OperatorSub,
    OperatorMul,
    OperatorDiv,
    OperatorMod,
    OperatorUnm,
    OperatorEq,
    OperatorLt,
    OperatorLe,
    OperatorToString,
    OperatorConcat,
    OperatorCall,
    OperatorCount
};

const char* GetOperatorName(int _index);

}  // namespace tether::impl
