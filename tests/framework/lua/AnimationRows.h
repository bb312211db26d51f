// The rows of "oxel.misc.anim", a part of the misc unit: the misc unit's name-list test checks
// them with its own rows, the animation tests check the picks.
#pragma once

#include "tests/framework/lua/ApiTable.h"

#include <vector>

namespace oxel::test {

std::vector<ApiRow> AnimationRows();

}  // namespace oxel::test
