// The game's fixed vocabularies and the process-wide cap images.
#include "game/gameplay/NameTables.h"

namespace brim {

namespace items {

// Fixed tables that turn an index into a resource name, file path, settings key or string
// reference. Position is the contract: the generation keys follow the parameter index of
// CDifLevelInfo, the stage ids follow CStartLevelHelper::Stages, and the level files follow the
// game type. The sizes come from the header, so an extra entry fails to compile, but a forgotten
// one compiles and leaves a null pointer at the end. The image arrays at the bottom are the only
// mutable state here.
const wchar_t* const g_ItemIds[ItemsCount] = {
    L"green_totem",     L"orange_totem",     L"violet_totem",    L"red_totem",
    L"blue_totem",      L"white_totem",      L"yellow_totem",    L"dynamite_bonus",
    L"lightning_bonus", L"time_bonus",       L"hint_bonus",      L"solidarity_bonus",
    L"score_mul_bonus", L"frenzy_time_upgrade", L"gems_count_upgrade", L"level_time_upgrade",
};

}  // namespace items

// A namespace-level const is private to its source file by default; the extern declaration in the
// included header is what lets other files link to it.
const wchar_t* const g_CapImageNames[CapImagesCount] = {
    L"caps_green_cap01",  L"caps_yellow_cap02", L"caps_red_cap03",    L"caps_blue_cap04",
    L"caps_orange_cap05", L"caps_white_cap06",  L"caps_violet_cap07", L"caps_gray_cap08",
};

const wchar_t* const g_GemImageNames[CapImagesCount] = {
    L"caps_green_cap01_gem",  L"caps_yellow_cap02_gem", L"caps_red_cap03_gem",    L"caps_blue_cap04_gem",
    L"caps_orange_cap05_gem", L"caps_white_cap06_gem",  L"caps_violet_cap07_gem", L"caps_gray_cap08_gem",
};

const wchar_t* const g_CapSpecularImageNames[CapImagesCount] = {
    L"caps_caps_specular_cursor_green_cap_specular_green",
    L"caps_caps_specular_cursor_yellow_cap_specular_yellow",
    L"caps_caps_specular_cursor_red_cap_specular_red",
    L"caps_caps_specular_cursor_blue_cap_specular_blue",
    L"caps_caps_specular_cursor_orange_cap_specular_orange",
    L"caps_caps_specular_cursor_white_cap_specular_white",
    L"caps_caps_specular_cursor_violet_cap_specular_violet",
    L"caps_caps_specular_cursor_gray_cap_specular_gray",
};

const wchar_t* const g_GameTypeSuffixes[GameTypesCount] = {L"_classic", L"_endless", L"_puzzle"};

const wchar_t* const g_LevelStructFiles[GameTypesCount] = {
    L"properties\\common_settings\\level_info\\level_struct.xml",
    L"properties\\common_settings\\level_info\\endless_struct.xml",
    L"properties\\common_settings\\level_info\\puzzle_struct.xml",
};

const wchar_t* const g_FieldGenerationKeys[FieldGenerationKeysCount] = {
    L"steel_probability", L"steel_max_count", L"chain_probability", L"chain_max_count",
};

const wchar_t* const g_DifLevelNames[DifLevelNamesCount] = {L"$449", L"$450", L"$451"};

const wchar_t* const g_StartLevelStageIds[StartLevelStagesCount] = {L"gem", L"chain", L"bonus"};

const wchar_t* const g_FpsFontId = L"mpc_21";

const oxel::misc::Vector<int> g_ExplosionOriginOffsets[ExplosionForcesCount] = {
    {0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2},
};

// With an origin offset of 1, a 3 by 3 extent has the centre cell in its middle, as does 5 by 5
// with 2. Force 1 pairs offset 0 with 2 by 2, which has no middle cell.
const oxel::misc::Vector<int> g_ExplosionMaskExtents[ExplosionForcesCount] = {
    {1, 1}, {2, 2}, {3, 3}, {3, 3}, {5, 5}, {5, 5},
};

oxel::graphics::CImage g_CapImages[CapImagesCount];
oxel::graphics::CImage g_GemCapImages[CapImagesCount];
oxel::graphics::CTexture* g_CapSpecularFrames[CapImagesCount][SpecularFramesCount] = {};

}  // namespace brim
