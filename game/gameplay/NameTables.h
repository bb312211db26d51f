// The game's fixed vocabularies: item ids, cap image names, game-type files, generation keys,
// string references and the explosion tables, plus the process-wide cap images.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/misc/Vector.h"

namespace oxel::graphics {
class CTexture;
}

namespace brim {

namespace items {

// Item indices, in the order of g_ItemIds.
enum ItemsTypes
{
    ItemGreenTotem = 0,
    ItemOrangeTotem,
    ItemVioletTotem,
    ItemRedTotem,
    ItemBlueTotem,
    ItemWhiteTotem,
    ItemYellowTotem,
    ItemDynamiteBonus,
    ItemLightningBonus,
    ItemTimeBonus,
    ItemHintBonus,
    ItemSolidarityBonus,
    ItemScoreMulBonus,
    ItemFrenzyTimeUpgrade,
    ItemGemsCountUpgrade,
    ItemLevelTimeUpgrade,
    ItemsCount
};

extern const wchar_t* const g_ItemIds[ItemsCount];

}  // namespace items

constexpr int CapImagesCount = 8;               // the seven colours and steel
constexpr int SpecularFramesCount = 8;          // highlight frames per cap colour
constexpr int GameTypesCount = 3;
constexpr int FieldGenerationKeysCount = 4;
constexpr int DifLevelNamesCount = 3;
constexpr int StartLevelStagesCount = 3;
constexpr int ExplosionForcesCount = 6;

extern const wchar_t* const g_CapImageNames[CapImagesCount];
extern const wchar_t* const g_GemImageNames[CapImagesCount];
extern const wchar_t* const g_CapSpecularImageNames[CapImagesCount];
extern const wchar_t* const g_GameTypeSuffixes[GameTypesCount];
extern const wchar_t* const g_LevelStructFiles[GameTypesCount];
extern const wchar_t* const g_FieldGenerationKeys[FieldGenerationKeysCount];
extern const wchar_t* const g_DifLevelNames[DifLevelNamesCount];
extern const wchar_t* const g_StartLevelStageIds[StartLevelStagesCount];
extern const wchar_t* const g_FpsFontId;

// By explosion force: the offset of the mask's origin from the centre cell, and the extent of
// the mask that the force uses.
extern const oxel::misc::Vector<int> g_ExplosionOriginOffsets[ExplosionForcesCount];
extern const oxel::misc::Vector<int> g_ExplosionMaskExtents[ExplosionForcesCount];

// The cap and gem cap images by cap type; empty until CFieldCap::LoadImages. Main thread only.
extern oxel::graphics::CImage g_CapImages[CapImagesCount];
extern oxel::graphics::CImage g_GemCapImages[CapImagesCount];
// The highlight frames by cap type, taken from the specular images by CFieldCap::LoadImages;
// null for a type whose image is not animated. Not owned: the resource manager's textures.
extern oxel::graphics::CTexture* g_CapSpecularFrames[CapImagesCount][SpecularFramesCount];

}  // namespace brim
