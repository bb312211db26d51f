#include "binding/CallGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tether {
namespace {

struct CBase
{
    virtual ~CBase() = default;
    int m_Base = 0;
};

struct CSide
{
    virtual ~CSide() = default;
    int m_Side = 0;
};

// Deleted through either base; logs its deletion, and lets go of the node it holds, if any.
struct CNode final : CBase, CSide
{
    explicit CNode(std::vector<int>& _log, int _id, CNode* _held = nullptr) : m_Log(_log), m_Id(_id), m_Held(_held) {}
    ~CNode() override
    {
        m_Log.push_back(m_Id);
        DeleteAfterCalls(m_Held);
    }
    std::vector<int>& m_Log;
    int m_Id;
    CNode* m_Held;
};

TEST(CallGuard, AnObjectIsDeletedOnlyAfterTheOutermostCallOnItReturns)
{
    std::vector<int> log;
    auto* node = new CNode(log, 1);
    {
        CallGuard outer(static_cast<CBase*>(node));
        {
            CallGuard inner(static_cast<CSide*>(node));
            // Asked through the other base, and twice: still one deletion, later.
            DeleteAfterCalls(static_cast<CSide*>(node));
            DeleteAfterCalls(static_cast<CBase*>(node));
            EXPECT_TRUE(log.empty());
        }
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(InCall(node));
    }
    EXPECT_EQ(log, std::vector<int>{1});

    // Without a call on it, now.
    DeleteAfterCalls(std::make_unique<CNode>(log, 2));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST(CallGuard, ACallOnAnotherObjectDoesNotHoldItAndADeletionMayLetGoOfMore)
{
    std::vector<int> log;
    // The first holds the third: its deletion lets go of the third, which is deleted with it
    // when no call runs on it, and otherwise when the call on it returns.
    auto* third = new CNode(log, 3);
    auto* first = new CNode(log, 1, third);
    auto* second = new CNode(log, 2);
    {
        CallGuard on_first(first);
        {
            CallGuard on_second(second);
            DeleteAfterCalls(first);
        }
        EXPECT_TRUE(log.empty());
        // The second is deleted at once: only the first is in a call.
        DeleteAfterCalls(second);
        EXPECT_EQ(log, std::vector<int>{2});
    }
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));

    log.clear();
    auto* held = new CNode(log, 5);
    auto* holder = new CNode(log, 4, held);
    {
        CallGuard on_held(held);
        {
            CallGuard on_holder(holder);
            DeleteAfterCalls(holder);
        }
        // The holder went when its call returned; what it let go of waits for the call on it.
        EXPECT_EQ(log, std::vector<int>{4});
        EXPECT_TRUE(InCall(held));
    }
    EXPECT_EQ(log, (std::vector<int>{4, 5}));
}

// A counted object whose counts go back one by one; it logs when the last one went.
struct CCounted
{
    explicit CCounted(std::vector<int>& _log) : m_Log(_log) {}
    std::vector<int>& m_Log;
    int m_Count = 2;
};

void intrusive_ptr_release(CCounted* _object)
{
    if (--_object->m_Count == 0)
    {
        _object->m_Log.push_back(0);
        delete _object;
    }
}

TEST(CallGuard, EveryCountGivenBackUnderACallGoesBackAfterIt)
{
    std::vector<int> log;
    auto* counted = new CCounted(log);
    {
        CallGuard call(counted);
        // Two records of one object let go of it: both counts go back, and only after the call.
        ReleaseAfterCalls(counted);
        ReleaseAfterCalls(counted);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(2, counted->m_Count);
    }
    EXPECT_EQ(log, std::vector<int>{0});
}

}  // namespace
}  // namespace tether
