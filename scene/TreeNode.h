// The common base of every node of the scene tree: quest, level, scene and scene objects.
#pragma once

#include "framework/misc/RefCountedObj.h"

#include <boost/intrusive_ptr.hpp>

namespace zorn {

// Held by intrusive pointers; a child's pointer back to its owner owns nothing.
class CTreeNode : public oxel::misc::CRefCountedObj
{
public:
    CTreeNode() = default;
    CTreeNode(const CTreeNode&) = default;
    CTreeNode& operator=(const CTreeNode&) = default;
    ~CTreeNode() override = default;
};

}  // namespace zorn
