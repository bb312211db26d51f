// The time line's rows: selectable buttons, key points, the spans between them and the bars.
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/TimeLineWidget.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <iterator>

namespace oxel::gui {

namespace {

// Keeps a row of key points in frame order with a span between neighbours, and turns mouse input
// into frame changes. A pressed key point or span sends "selected" to its bar, which clears the
// old selection, marks the new one and reports to the time line. Pressing a key point also starts
// a drag: mouse moves become frames within limits, and the key point's "value_changed" is passed
// on as "key_point_changed". Frames are the stored truth; DoUpdate turns them into positions, and
// the spans follow the key points' offsets.
constexpr unsigned SpanLayer = 100;             // spans lie under the key points
constexpr unsigned KeyPointLayer = 200;
constexpr float EmptySpanWidth = 0.001f;

}  // namespace

// --- CSelectable ---

CTimeLineWidget::CSelectable::CSelectable(const graphics::CImage& _image, const std::wstring& _id)
    : CButtonWidget(_image, nullptr, _id, 0, 0)
{
}

CTimeLineWidget::CSelectable::~CSelectable() = default;

// Selection is shown through the button's pressed state. Notification is sent for selecting but
// not for deselecting. The bar passes false when it answers "selected", since notifying there
// would call its handler again without end.
void CTimeLineWidget::CSelectable::SetSelected(bool _selected, bool _notify)
{
    m_Selected = _selected;
    SetState(GetButtonStateInt(), _selected ? StatePressed : StateNormal);
    if (_selected && _notify)
        OnSelected();
}

bool CTimeLineWidget::CSelectable::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers,
                                               bool _broadcast)
{
    const bool taken = CButtonWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
    if (taken && GetButtonState() == StatePressed)
    {
        // Stored before SetSelected, whose notification starts the drag. The bar reads these
        // modifiers during the drag, so what counts is the keys held at the press.
        m_SelectModifiers = _modifiers;
        SetSelected(true, true);
    }
    return taken;
}

// Takes the release without calling the button's own handler, so the pressed state that marks the
// selection is left as it is.
bool CTimeLineWidget::CSelectable::OnMouseUp(const misc::Vector<int>& /*_point*/, MouseButtons /*_button*/,
                                             int /*_modifiers*/, bool /*_broadcast*/)
{
    return true;
}

void CTimeLineWidget::CSelectable::OnSelected()
{
    if (m_Parent)
        m_Parent->OnChildAction(L"selected", this);
}

// --- CKeyPointWidget ---

CTimeLineWidget::CKeyPointWidget::CKeyPointWidget(const graphics::CImage& _image)
    : CSelectable(_image, L"keypoint")
{
}

CTimeLineWidget::CKeyPointWidget::~CKeyPointWidget() = default;

// Takes the centre and stores the left edge: at x 100 a key point 10 wide starts at 95. The y
// argument is ignored, and key points stay at the top of the bar.
void CTimeLineWidget::CKeyPointWidget::SetOffset(float _x, float /*_y*/)
{
    CSelectable::SetOffset(_x - m_Size.X / 2.0f, 0.0f);
}

// Changes the frame but not the position, which the bar sets at its next DoUpdate. The key point's
// place in the bar's list does not change either.
void CTimeLineWidget::CKeyPointWidget::SetFrame(int32_t _frame, bool _notify)
{
    // A locked key point ignores the call and sends nothing.
    if (m_Lock)
        return;
    m_Frame = _frame;
    if (_notify && m_Parent)
        m_Parent->OnChildAction(L"value_changed", this);
}

void CTimeLineWidget::CKeyPointWidget::AddStateImage(int32_t _state, const std::wstring& _texture_id)
{
    core::CResourceManager* resources = core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    graphics::CAnimatedTexture* texture = resources ? resources->GetTexture(_texture_id) : nullptr;
    // Without an application, a resource manager or the texture, nothing is stored and an earlier
    // image for the state remains.
    if (texture)
        m_StateImages[_state] = texture;
}

void CTimeLineWidget::CKeyPointWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CSelectable::DoDraw(_renderer);
    const auto found = m_StateImages.find(m_State);
    // A state without an image shows the plain button.
    if (found == m_StateImages.end())
        return;
    graphics::CAnimatedTexture* texture = found->second;
    // Centres the state image on the button: a texture 12 wide on a button 20 wide starts at 4.
    const float x = (m_Size.X - static_cast<float>(texture->GetWidth())) / 2.0f;
    const float y = (m_Size.Y - static_cast<float>(texture->GetHeight())) / 2.0f;
    _renderer->RenderTexture(texture->GetTexture(0.0f), x, y, graphics::Color());
}

// --- CAnimationWidget ---

CTimeLineWidget::CAnimationWidget::CAnimationWidget(const boost::intrusive_ptr<CKeyPointWidget>& _left,
                                                    const boost::intrusive_ptr<CKeyPointWidget>& _right,
                                                    const graphics::CImage& _normal, const graphics::CImage& _assigned)
    : CSelectable(graphics::CImage(), L"animation"),
      m_Left(_left),
      m_Right(_right),
      m_NormalImage(_normal),
      m_AssignedImage(_assigned)
{
    UpdateSpan();
    UpdateSpanImages();
}

CTimeLineWidget::CAnimationWidget::~CAnimationWidget() = default;

// Both pictures are required, not just the current one, because a span can switch between them at
// run time.
bool CTimeLineWidget::CAnimationWidget::CanShow() const
{
    return m_Left && m_Right && m_NormalImage.GetTexture() && m_AssignedImage.GetTexture();
}

void CTimeLineWidget::CAnimationWidget::SetAssigned(bool _assigned)
{
    m_Assigned = _assigned;
    // The left key point holds the same fact as its interpolate flag. Both are set together;
    // otherwise the next DoUpdate would find them different and undo the change.
    if (m_Left)
        m_Left->SetInterpolate(_assigned);
    UpdateSpanImages();
}

void CTimeLineWidget::CAnimationWidget::DoUpdate()
{
    CSelectable::DoUpdate();
    UpdateSpan();
    // The key point's flag wins when the two differ. This is how a span follows a change made on
    // the key point, or a new left key point given to it by InsertKeyPoint.
    if (m_Left && m_Assigned != m_Left->IsInterpolate())
        SetAssigned(m_Left->IsInterpolate());
}

void CTimeLineWidget::CAnimationWidget::UpdateSpan()
{
    if (!CanShow())
        return;
    const float left = m_Left->GetOffset().X;
    const float width = m_Right->GetOffset().X - left;
    // Starts at the left key point's centre. With key points 10 wide at offsets 95 and 195, the
    // span starts at 100 and is 100 wide, ending at the right one's centre.
    CSelectable::SetOffset(left + m_Left->GetSize().X / 2.0f, 0.0f);
    const graphics::CImage& image = m_Assigned ? m_AssignedImage : m_NormalImage;
    // Key points at the same place, or in reversed order, would give a zero or negative width, so
    // a tiny positive one is used.
    SetSize(width > 0.0f ? width : EmptySpanWidth, static_cast<float>(image.GetTextureSize().Y));
}

void CTimeLineWidget::CAnimationWidget::UpdateSpanImages()
{
    if (!CanShow())
        return;
    SetStateImages(m_Assigned ? m_AssignedImage : m_NormalImage);
    // Applies the current selection again, silently, so that the button's state matches it after
    // the pictures are replaced.
    SetSelected(IsSelected(), false);
}

// --- CAnimationBarWidget ---

CTimeLineWidget::CAnimationBarWidget::CAnimationBarWidget(CTimeLineWidget* _time_line, const std::wstring& _image_name,
                                                          int32_t _user_data)
    : CImageWidget(_image_name, L"animation_bar", 0, BroadcastOnMouseMove | BroadcastOnMouseUp),
      m_TimeLine(_time_line),
      m_UserData(_user_data)
{
}

CTimeLineWidget::CAnimationBarWidget::~CAnimationBarWidget() = default;

// Goes straight to the time line and not through the parent; without a time line the report is
// dropped.
void CTimeLineWidget::CAnimationBarWidget::Report(const wchar_t* _action, CWidget* _sender)
{
    if (m_TimeLine)
        m_TimeLine->OnChildAction(_action, _sender);
}

CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::CAnimationBarWidget::InsertKeyPoint(int32_t _frame,
                                                                                       bool _interpolate,
                                                                                       int32_t _user_value)
{
    auto place = m_KeyPoints.end();
    for (auto it = m_KeyPoints.begin(); it != m_KeyPoints.end(); ++it)
    {
        // A frame holds one key point. Asking for a taken frame returns the existing one and
        // leaves its interpolation and user value as they were.
        if ((*it)->GetFrame() == _frame)
            return it->get();
        if ((*it)->GetFrame() > _frame)
        {
            // The first later key point marks the place, which keeps the list in frame order: 20
            // goes before 30 in 0, 10, 30. With no later one, the place stays at the end.
            place = it;
            break;
        }
    }
    const std::wstring image = m_TimeLine ? m_TimeLine->GetImageName(L"keypoint") : std::wstring();
    boost::intrusive_ptr<CKeyPointWidget> key_point(new CKeyPointWidget(graphics::CImage(image)));
    key_point->SetUserValue(_user_value);
    // Set without notice, since an insertion is not a change of an existing key point.
    key_point->SetFrame(_frame, false);
    key_point->SetInterpolate(_interpolate);
    m_KeyPoints.insert(place, key_point);
    AddWidget(key_point);

    if (m_KeyPoints.size() >= 2)
    {
        // These defaults serve the second key point of a bar: there is no span yet, the loop does
        // not run, and the first span joins the two.
        boost::intrusive_ptr<CKeyPointWidget> left = m_KeyPoints.front();
        boost::intrusive_ptr<CKeyPointWidget> right = *std::next(m_KeyPoints.begin());
        auto span_place = m_Animations.end();
        for (auto it = m_Animations.begin(); it != m_Animations.end(); ++it)
        {
            CAnimationWidget& span = **it;
            if (!span.GetLeft() || !span.GetRight())
                continue;
            // Before the first span: the new span runs from the new key point to the old first one
            // and goes to the front.
            if (_frame < span.GetLeft()->GetFrame())
            {
                left = key_point;
                right = span.GetLeft();
                span_place = it;
                break;
            }
            // Inside a span: the span is split. Inserting 20 into 10 to 30 turns the existing span
            // into 20 to 30, and a new one from 10 to 20 is placed before it.
            if (_frame > span.GetLeft()->GetFrame() && _frame < span.GetRight()->GetFrame())
            {
                left = span.GetLeft();
                right = key_point;
                span.SetLeft(key_point);
                span_place = it;
                break;
            }
            // Past the last span: the new one continues from its right end, and span_place stays
            // at the end of the list.
            if (_frame > span.GetRight()->GetFrame() && std::next(it) == m_Animations.end())
            {
                left = span.GetRight();
                right = key_point;
            }
        }
        const std::wstring normal = m_TimeLine ? m_TimeLine->GetImageName(L"anim_normal") : std::wstring();
        const std::wstring assigned = m_TimeLine ? m_TimeLine->GetImageName(L"anim_assigned") : std::wstring();
        boost::intrusive_ptr<CAnimationWidget> span(
            new CAnimationWidget(left, right, graphics::CImage(normal), graphics::CImage(assigned)));
        m_Animations.insert(span_place, span);
        AddWidget(span);
    }
    // Layers follow list positions, so an insertion in the middle means numbering them again.
    UpdateLayers();
    return key_point.get();
}

// The widget is removed while the list still holds it. The erasure goes through
// m_AnimationsVersion, so that the change is recorded there, as Clear does with Change.
void CTimeLineWidget::CAnimationBarWidget::RemoveSpan(AnimationList::iterator _span)
{
    RemoveWidget(_span->get());
    m_AnimationsVersion.Erase(m_Animations, _span);
}

// Removes the key point and one span with it, merging the spans on either side if it lies between
// two. Returns false for a key point of another bar.
bool CTimeLineWidget::CAnimationBarWidget::RemoveKeyPoint(CKeyPointWidget& _key_point)
{
    const auto found = std::find_if(m_KeyPoints.begin(), m_KeyPoints.end(),
                                    [&_key_point](const auto& _item) { return _item.get() == &_key_point; });
    if (found == m_KeyPoints.end())
        return false;
    // The argument is a plain reference, and the child list, the spans and the key point list may
    // all let go of the widget below. This keeps it alive until the end.
    const boost::intrusive_ptr<CKeyPointWidget> held = *found;
    if (found == m_KeyPoints.begin())
    {
        if (!m_Animations.empty())
            RemoveSpan(m_Animations.begin());
    }
    else if (std::next(found) == m_KeyPoints.end())
    {
        if (!m_Animations.empty())
            RemoveSpan(std::prev(m_Animations.end()));
    }
    else
    {
        // Frames set out of order may leave no span ending here, or none after it: no merge then.
        const auto ending = std::find_if(m_Animations.begin(), m_Animations.end(),
                                         [&_key_point](const auto& _span) { return _span->GetRight() == &_key_point; });
        if (ending != m_Animations.end() && std::next(ending) != m_Animations.end())
        {
            // The earlier span takes over the right end of the later one before that is removed:
            // without the key point at 10, spans 0 to 10 and 10 to 20 become one from 0 to 20.
            const auto following = std::next(ending);
            (*ending)->SetRight(boost::intrusive_ptr<CKeyPointWidget>((*following)->GetRight()));
            RemoveSpan(following);
        }
    }
    // A removed key point can no longer be dragged. Clearing the flag also means the coming mouse
    // release reports no "key_point_changing_ended".
    if (m_SelectedKeyPoint == &_key_point)
    {
        m_SelectedKeyPoint = nullptr;
        m_Dragging = false;
    }
    // Without a right limit, a drag in progress is bounded by the total number of frames.
    if (m_RightLimit == &_key_point)
        m_RightLimit = nullptr;
    RemoveWidget(&_key_point);
    m_KeyPointsVersion.Erase(m_KeyPoints, found);
    return true;
}

CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::CAnimationBarWidget::GetKeyPointByFrame(int32_t _frame)
{
    for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
    {
        if (key_point->GetFrame() == _frame)
            return key_point.get();
    }
    return nullptr;
}

const CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::CAnimationBarWidget::GetKeyPointByFrame(int32_t _frame) const
{
    return const_cast<CAnimationBarWidget*>(this)->GetKeyPointByFrame(_frame);
}

// Finds the last key point at or before the frame, not the closest on either side. With key points
// at 0, 10 and 30, frame 29 gives 10. A frame before the first one gives null.
CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::CAnimationBarWidget::GetNearestKeyPointByFrame(int32_t _frame)
{
    CKeyPointWidget* nearest = nullptr;
    for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
    {
        if (key_point->GetFrame() <= _frame)
            nearest = key_point.get();
    }
    return nearest;
}

const CTimeLineWidget::CKeyPointWidget* CTimeLineWidget::CAnimationBarWidget::GetNearestKeyPointByFrame(
    int32_t _frame) const
{
    return const_cast<CAnimationBarWidget*>(this)->GetNearestKeyPointByFrame(_frame);
}

CTimeLineWidget::CAnimationWidget* CTimeLineWidget::CAnimationBarWidget::GetSelectedAnimation() const
{
    for (const boost::intrusive_ptr<CAnimationWidget>& span : m_Animations)
    {
        if (span->IsSelected())
            return span.get();
    }
    return nullptr;
}

void CTimeLineWidget::CAnimationBarWidget::Clear()
{
    for (const boost::intrusive_ptr<CAnimationWidget>& span : m_Animations)
        RemoveWidget(span.get());
    for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
        RemoveWidget(key_point.get());
    // The lists are emptied after their widgets have left the child list, and the pointers into
    // them are reset so that no drag or limit refers to a key point that is gone.
    m_Animations.clear();
    m_AnimationsVersion.Change();
    m_KeyPoints.clear();
    m_KeyPointsVersion.Change();
    m_SelectedKeyPoint = nullptr;
    m_RightLimit = nullptr;
    m_Dragging = false;
}

// Works without notifications, so the time line does not hear of the deselection.
void CTimeLineWidget::CAnimationBarWidget::ClearSelection()
{
    for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
        key_point->SetSelected(false, false);
    for (const boost::intrusive_ptr<CAnimationWidget>& span : m_Animations)
        span->SetSelected(false, false);
    m_SelectedKeyPoint = nullptr;
}

void CTimeLineWidget::CAnimationBarWidget::SelectKeyPoint(CKeyPointWidget* _key_point, bool _with_limits,
                                                          int32_t _left_limit, CKeyPointWidget* _right_limit)
{
    m_SelectedKeyPoint = _key_point;
    // Without limits, those of an earlier selection are left untouched.
    if (!_key_point || !_with_limits)
        return;
    m_LeftLimit = _left_limit;
    m_RightLimit = _right_limit;
    const auto found = std::find_if(m_KeyPoints.begin(), m_KeyPoints.end(),
                                    [_key_point](const auto& _item) { return _item.get() == _key_point; });
    if (found == m_KeyPoints.end())
        return;
    // NoLeftLimit and a null right limit ask for the neighbours in the list. The left limit is
    // stored as a frame number, while the right one is a key point whose frame is read at each
    // move.
    if (m_LeftLimit == NoLeftLimit && found != m_KeyPoints.begin())
        m_LeftLimit = (*std::prev(found))->GetFrame();
    if (!m_RightLimit && std::next(found) != m_KeyPoints.end())
        m_RightLimit = std::next(found)->get();
}

// Numbers both lists upwards from their base layers: spans get 100, 101 and so on, key points 200,
// 201 and so on. The spans stay below the key points for up to 100 spans.
void CTimeLineWidget::CAnimationBarWidget::UpdateLayers()
{
    unsigned index = 0;
    for (const boost::intrusive_ptr<CAnimationWidget>& span : m_Animations)
        span->SetLayer(SpanLayer + index++);
    index = 0;
    for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
        key_point->SetLayer(KeyPointLayer + index++);
}

void CTimeLineWidget::CAnimationBarWidget::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    if (!_child)
        return;
    if (_action == L"selected")
    {
        // Clears the pressed child as well, which has already marked itself, so it is selected
        // again below.
        ClearSelection();
        if (_child->GetId() == L"keypoint")
        {
            // The cast relies on the id: widgets added to a bar under "keypoint" must be
            // CKeyPointWidget, and those under "animation" must be CAnimationWidget.
            auto* key_point = static_cast<CKeyPointWidget*>(_child);
            SelectKeyPoint(key_point, true, NoLeftLimit, nullptr);
            key_point->SetSelected(true, false);
            m_Dragging = true;
            // Selection reports name the bar as the sender, while change reports name the key
            // point.
            Report(L"key_point_selected", this);
        }
        else if (_child->GetId() == L"animation")
        {
            static_cast<CAnimationWidget*>(_child)->SetSelected(true, false);
            Report(L"animation_selected", this);
        }
    }
    else if (_action == L"value_changed" && _child->GetId() == L"keypoint")
        Report(L"key_point_changed", _child);
}

bool CTimeLineWidget::CAnimationBarWidget::OnMouseMove(const misc::Vector<int>& _point, int /*_modifiers*/,
                                                       bool _broadcast)
{
    // Works from broadcast moves, so a drag goes on when the pointer leaves the key point.
    if (!_broadcast)
        return false;
    if (!m_Dragging || !m_SelectedKeyPoint || !m_TimeLine)
        return true;
    const int32_t low = m_LeftLimit;
    int32_t high = m_RightLimit ? m_RightLimit->GetFrame() : 0;
    // Control held at the press lets the key point pass its right neighbour, up to the end of the
    // time line. The left limit still applies.
    if ((m_SelectedKeyPoint->GetSelectModifiers() & ControlPressed) || !m_RightLimit)
        high = m_TimeLine->GetTotalFrames();
    // The limits themselves are excluded, so a key point cannot land on its neighbour's frame:
    // between 10 and 20 it may take 11 to 19. With 100 frames in total and no right limit, the
    // highest is 99.
    const int32_t frame = misc::Clamp(m_TimeLine->GetFrameByPos(static_cast<float>(_point.X)), low + 1, high - 1);
    // Many moves fall within the same frame; the test keeps them from sending repeated changes.
    if (frame != m_SelectedKeyPoint->GetFrame())
        m_SelectedKeyPoint->SetFrame(frame, true);
    return true;
}

bool CTimeLineWidget::CAnimationBarWidget::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button,
                                                     int _modifiers, bool _broadcast)
{
    if (!_broadcast)
        return false;
    if (m_Dragging)
    {
        // Ended before the report, so a handler already finds the drag over.
        m_Dragging = false;
        Report(L"key_point_changing_ended", m_SelectedKeyPoint);
    }
    return CImageWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
}

void CTimeLineWidget::CAnimationBarWidget::DoUpdate()
{
    if (m_TimeLine)
    {
        // Positions are derived from the frames at each update, so a change in the time line's
        // mapping needs no message to the bar. The key points are placed before the base update
        // because the spans read their offsets.
        for (const boost::intrusive_ptr<CKeyPointWidget>& key_point : m_KeyPoints)
            key_point->SetOffset(m_TimeLine->GetPosByFrame(key_point->GetFrame()), key_point->GetOffset().Y);
    }
    CImageWidget::DoUpdate();
}

}  // namespace oxel::gui
