// The per-frame update of clip objects: a standing timer, a frame of a looping clip of many
// keys, and a ping-pong object far into its run; and the timers' own churn, the removal of
// thousands of them one by one, as a clip of many objects unloads.
#include "framework/core/Application.h"
#include "framework/core/TimeManager.h"
#include "framework/misc/animation/ClipObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace oxel;
using misc::anim::CClipObject;
using misc::anim::CClipObjectState;

// Stores what it is given and draws nothing.
class CBenchObject : public CClipObject
{
public:
    void Draw(graphics::CRenderer*) const override {}
    misc::Vector<float> GetPos() const override { return m_State.Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override { m_State.Poly = _poly; }
    misc::Poly<4> GetPoly() const override { return m_State.Poly; }
    void ResetPoly() override {}
    void SetAngle(float _angle) override { m_State.Angle = _angle; }
    float GetAngle() const override { return m_State.Angle; }
    void SetColor(const graphics::Color& _color) override { m_State.Color = _color; }
    graphics::Color GetColor() const override { return m_State.Color; }
    void SetAdditiveBlend(bool) override {}
    bool IsAdditiveBlend() const override { return false; }
    int32_t GetFlipFlags() const override { return m_State.FlipFlags; }
    void SetFlipFlags(int32_t _flags) override { m_State.FlipFlags = _flags; }
    int32_t GetCustomFlags() const override { return m_State.CustomFlags; }
    void SetCustomFlags(int32_t _flags) override { m_State.CustomFlags = _flags; }
    const char* GetType() const override { return "bench"; }
    CClipObject* Clone() const override { return new CBenchObject(*this); }

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override { m_State.Pos = _pos; }

private:
    CClipObjectState m_State;
};

// Keys every 20 ms, interpolating.
std::unique_ptr<CBenchObject> MakeObject(int _keys, int32_t _type)
{
    auto object = std::make_unique<CBenchObject>();
    for (int i = 0; i < _keys; ++i)
    {
        CClipObjectState state;
        state.Pos = misc::Vector<float>(static_cast<float>(i), 0.0f);
        object->InsertKeyState(i * 20, true, state, false);
    }
    object->SetAnimationType(_type);
    object->Play();
    return object;
}

void UpdateStandingTimer(benchmark::State& _state)
{
    core::CApplication application;
    std::vector<std::unique_ptr<CBenchObject>> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(MakeObject(50, CClipObject::AnimationTypeLoop));
    for (auto& object : objects)
        object->UpdateState();
    for (auto _ : _state)
        for (auto& object : objects)
            object->UpdateState();
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(UpdateStandingTimer);

// One 16 ms frame of 100 looping objects of 50 keys each.
void UpdateLoopingFrame(benchmark::State& _state)
{
    core::CApplication application;
    std::vector<std::unique_ptr<CBenchObject>> objects;
    for (int i = 0; i < 100; ++i)
        objects.push_back(MakeObject(50, CClipObject::AnimationTypeLoop));
    int32_t time = 0;
    for (auto _ : _state)
    {
        time += 16;
        for (auto& object : objects)
        {
            object->GetTimer()->SetTime(static_cast<float>(time));
            object->UpdateState();
        }
    }
    _state.SetItemsProcessed(_state.iterations() * static_cast<int64_t>(objects.size()));
}
BENCHMARK(UpdateLoopingFrame);

// A ping-pong object 10,000 cycles into its run costs what a fresh one does.
void UpdatePingPongLateInTheRun(benchmark::State& _state)
{
    core::CApplication application;
    auto object = MakeObject(50, CClipObject::AnimationTypePingPong);
    const int32_t start = object->GetPeriodTime() * 10000;
    object->SetTime(start, true);
    int32_t time = start;
    for (auto _ : _state)
    {
        time += 16;
        object->GetTimer()->SetTime(static_cast<float>(time));
        object->UpdateState();
    }
}
BENCHMARK(UpdatePingPongLateInTheRun);

}  // namespace

// 8,000 timers under one parent, each destroyed on its own in the order they were made.
void DestroyTimersOneByOne(benchmark::State& _state)
{
    constexpr int Count = 8000;
    core::CTimeManager manager;
    core::CTimer* parent = manager.AttachTimer(L"clips", nullptr);
    std::vector<core::CTimer*> timers(Count);
    for (auto _ : _state)
    {
        _state.PauseTiming();
        for (core::CTimer*& timer : timers)
            timer = parent->AttachTimer(std::wstring());
        _state.ResumeTiming();
        for (core::CTimer* timer : timers)
            timer->Destroy();
    }
    _state.SetItemsProcessed(_state.iterations() * Count);
}
BENCHMARK(DestroyTimersOneByOne)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
