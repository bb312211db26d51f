// A cell of the field: its indices, the cap it owns, the locks of the effects working on it,
// the cap's drawing offset and wobble, and the cell's drawing passes.
#pragma once

#include "framework/misc/LifeToken.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"

#include <memory>

namespace oxel::graphics {
class CRenderer;
}

namespace brim {

class CFieldCap;
namespace effects {
class CCursorLight;
}

class CFieldCell
{
public:
    static constexpr int CellSize = 83;         // pixels between cells

    CFieldCell();
    ~CFieldCell();
    CFieldCell(const CFieldCell&) = delete;
    CFieldCell& operator=(const CFieldCell&) = delete;

    // Scripts get the read-only form: a change of a cap goes through the field's own operations.
    const CFieldCap* GetCap() const { return m_Cap.get(); }
    CFieldCap* GetCap() { return m_Cap.get(); }
    // Takes ownership; the previous cap is deleted.
    void SetCap(CFieldCap* _cap);
    // Exchanges the caps only: indices, offsets and locks stay with their cells.
    void SwapCap(CFieldCell& _other);

    void SetCellPos(int _x, int _y);
    oxel::misc::Vector<int> GetCellPos() const { return oxel::misc::Vector<int>(m_X, m_Y); }
    // The cell's top-left pixel in the field.
    oxel::misc::Vector<float> GetCellOffset() const;
    // The cap's top-left pixel, or with _center 41 pixels further on each axis, plus the cap
    // offset; the wobble is left out.
    oxel::misc::Vector<float> GetCapPos(bool _center) const;

    void AddLock() { ++m_LockCount; }
    void DecLock() { --m_LockCount; }
    bool IsFree() const { return m_LockCount == 0; }
    int GetLockCount() const { return m_LockCount; }

    void SetCapOffset(const oxel::misc::Vector<float>& _offset);
    void SetCapOffset(float _x, float _y) { SetCapOffset(oxel::misc::Vector<float>(_x, _y)); }
    const oxel::misc::Vector<float>& GetCapOffset() const { return m_CapOffset; }
    // The amplitude of the tremble, 0..1.
    float GetWobble() const { return m_WobbleAmplitude; }
    void SetWobble(float _amplitude) { m_WobbleAmplitude = _amplitude; }
    const oxel::misc::Vector<float>& GetWobbleOffset() const { return m_Wobble; }
    void SetMoving(int _moving) { m_Moving = _moving; }
    int IsMoving() const { return m_Moving; }

    void ClearCapEffects();
    // The cap's effects, then the wobble; milliseconds since the last update.
    void Update(float _elapsed_ms);

    // Translation to the cap's top-left, or to its centre, with the offset and the wobble.
    const oxel::misc::Matrix<float>& GetCapMatrix() const { return m_CapMatrix; }
    const oxel::misc::Matrix<float>& GetCenterMatrix() const { return m_CenterMatrix; }
    void ApplyMatrix(oxel::graphics::CRenderer* _renderer, bool _center) const;

    // The drawing passes; each does nothing without a cap and leaves the renderer's state as
    // it found it.
    void DrawEffectsUnder(oxel::graphics::CRenderer* _renderer) const;
    void DrawCapImage(oxel::graphics::CRenderer* _renderer) const;
    // The cap images of these cells, the same picture as DrawCapImage on each in turn, but the
    // caps of one image drawn together wherever no cap drawn between them in that order covers
    // them: one draw call per image rather than one per cap.
    static void DrawCapImages(oxel::graphics::CRenderer* _renderer, const CFieldCell* const* _cells, int _count);
    // The highlights of the cap's colour when its drawing centre lies within the light's radius.
    void DrawSpecular(oxel::graphics::CRenderer* _renderer, const effects::CCursorLight& _light) const;
    void DrawEffects(oxel::graphics::CRenderer* _renderer) const;
    void DrawEffectsTop(oxel::graphics::CRenderer* _renderer) const;

private:
    void UpdateCapPosition();

    std::unique_ptr<CFieldCap> m_Cap;           // null for an empty cell
    int m_X = 0;                                // column
    int m_Y = 0;                                // row, growing downwards
    int m_LockCount = 0;                        // effects working on the cell
    oxel::misc::Vector<float> m_CapOffset;      // pixels from the cell
    float m_WobbleTime = 0.0f;                  // seconds
    float m_WobbleAmplitude = 0.0f;
    int m_Moving = 0;                           // non-zero while carried across other cells
    oxel::misc::Vector<float> m_Wobble;         // the current tremble, pixels
    oxel::misc::Matrix<float> m_CapMatrix;
    oxel::misc::Matrix<float> m_CenterMatrix;
    oxel::misc::CLifeToken m_Life;              // script records of the cell watch it

    // A cell lives as long as its field: a script's record of it reads nil once the field went.
    friend std::weak_ptr<const void> TetherLiveness(const CFieldCell* _cell) { return _cell->m_Life.Watch(); }
};

}  // namespace brim
