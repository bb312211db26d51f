// Appending one by one, as a script builds them: points to a path (read once at the end, which
// is when a pending refit is paid) and nodes to a tree, at the top level and under one group.
#include "framework/graphics/Image.h"
#include "framework/gui/TreeWidget.h"
#include "framework/misc/animation/PathObject.h"

#include <benchmark/benchmark.h>

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>

namespace {

using namespace oxel;

void AppendPathPoints(benchmark::State& _state)
{
    const int64_t count = _state.range(0);
    for (auto _ : _state)
    {
        misc::anim::CPath path;
        for (int64_t i = 0; i < count; ++i)
        {
            // A spiral, so that every point widens the bounds the path is fitted to.
            const float x = static_cast<float>(i % 97) * static_cast<float>(i) * 0.01f;
            const misc::Vector<float> pos(x, static_cast<float>(i));
            path.AddAbsPoint(pos, pos, pos);
        }
        benchmark::DoNotOptimize(path.GetLength());
    }
    _state.SetItemsProcessed(_state.iterations() * count);
}
BENCHMARK(AppendPathPoints)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void AppendTreeNodes(benchmark::State& _state)
{
    const int64_t count = _state.range(0);
    const bool under_group = _state.range(1) != 0;
    const graphics::CImage icon;
    const std::wstring text = L"node";
    for (auto _ : _state)
    {
        const boost::intrusive_ptr<gui::CTreeWidget> tree(new gui::CTreeWidget());
        gui::CTreeWidget::CNode* parent = nullptr;
        if (under_group)
        {
            parent = tree->AddNode(icon, L"group", nullptr, 0, 0);
            parent->RaiseFlag(gui::CTreeWidget::CNode::FlagGroup | gui::CTreeWidget::CNode::FlagExpanded);
        }
        for (int64_t i = 0; i < count; ++i)
            tree->AddNode(icon, text, parent, 0, static_cast<int32_t>(i));
        benchmark::DoNotOptimize(tree->GetFirstNode());
    }
    _state.SetItemsProcessed(_state.iterations() * count);
}
BENCHMARK(AppendTreeNodes)
    ->Args({3000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
