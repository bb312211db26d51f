// The common base of every node of the scene tree: quest, level, scene and scene objects.
#pragma once

#include "framework/misc/LifeToken.h"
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

    // Expires when the node goes: back links that nothing clears watch it.
    std::weak_ptr<const void> WatchLife() const { return m_Life.Watch(); }

private:
    oxel::misc::CLifeToken m_Life;              // a copy is another node, with its own
};

}  // namespace zorn
