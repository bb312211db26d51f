// What the sweep leaves out, each with its reason.
#include "tools/api_sweep/Sweep.h"

#include <iterator>

namespace oxel::sweep {

const Listed NeverCalled[] = {
    // Ends the process, or runs a loop of its own until a person answers.
    {"oxel.core.CApplication.Shutdown", "ends the program's run"},
    {"oxel.gui.CBaseWindow.DoModal", "runs a modal loop until the window ends it"},
    {"oxel.gui.CBaseWindow.EndModal", "ends a modal loop, which the sweep never starts"},
    {"oxel.misc.MessageBox", "a modal message box"},
    {"oxel.misc.MessageBoxW", "a modal message box"},
    {"oxel.misc.ShowColorDialog", "a modal colour dialog"},
    {"oxel.core.CApplication.ChangeScreenMode", "changes the display mode of the program's window"},
    // Network and mail.
    {"oxel.gui.CBaseHTTPClient.Get", "network"},
    {"oxel.gui.CBaseHTTPClient.Post", "network"},
    {"oxel.gui.CSMTPClient.Send", "mail"},
    // Files: every relative path goes into the sweep's own folder, which this would leave.
    {"oxel.misc.SetCurrentDirectory", "moves the process out of the sweep's own folder"},
    // What a script author does not do.
    {"__cast_unsafe", "reinterprets a record as any class (the sweep calls no debug library either)"},
};
const size_t NeverCalledCount = std::size(NeverCalled);

const Listed NotMade[] = {
    {"oxel.graphics.CRenderer", "needs the program's window and drawing device; the sweep's world has neither"},
    // No run of 1,000,000 calls (seed 105) kept an object of these. Where the cause is not known yet, the
    // row says what hands the object out and "cause not traced".
    {"oxel.graphics.CSurface", "surfaces come from the renderer's device, which the sweep's world lacks"},
    {"brim.CHogLevelInfo", "the sample catalogue holds match-3 levels only"},
    {"brim.CMatchLevelInfo", "handed out by the catalogue's GetLevel as brim.CBaseLevelInfo; cause not traced"},
    {"brim.CMatchLevelInfo.ConstDependenceIteratorT", "made from a brim.CMatchLevelInfo, which no run held"},
    {"oxel.gui.CBaseWidget.ConstWidgetIteratorT", "a widget list's read-only iterator; cause not traced"},
    {"oxel.gui.CTimeLineWidget.ConstAnimationBarIteratorT", "a time line's read-only iterator; cause not traced"},
    {"oxel.gui.CTimeLineWidget.ConstAnimationIteratorT", "an animation bar's read-only iterator; cause not traced"},
    {"oxel.gui.CTimeLineWidget.ConstKeyPointIteratorT", "an animation bar's read-only iterator; cause not traced"},
    {"oxel.misc.anim.CClipObject.ConstKeyStateIteratorT", "GetKeyStates of a clip object; cause not traced"},
    {"zorn.CLevel.ConstSceneIteratorT", "a scene level's read-only iterator; cause not traced"},
    {"zorn.CQuest.ConstLevelIteratorT", "a quest's read-only iterator; cause not traced"},
    {"zorn.CSceneGroup.ConstGroupChildIteratorT", "a scene group's read-only iterator; cause not traced"},
    {"brim.Dependence", "read through a brim.CMatchLevelInfo's dependence iterator, which no run held"},
    // The display modes come from the renderer; a list a script makes is empty, and the list
    // registers no begin or end, so no call hands out an iterator of it.
    {"oxel.graphics.CRenderer.ResolutionsT.iterator", "the display-mode list hands out no iterator"},
    {"oxel.graphics.CRenderer.ResolutionsT.const_iterator", "the display-mode list hands out no iterator"},
    {"oxel.graphics.CRenderer.ResolutionsT.reverse_iterator", "the display-mode list hands out no iterator"},
    {"oxel.graphics.CRenderer.ResolutionsT.const_reverse_iterator", "the display-mode list hands out no iterator"},
    // Only the widget factory makes a time line, from a "time_line_widget" record of a widget
    // file; the sweep's world loads none (no gui.xml).
    {"oxel.gui.CTimeLineWidget", "made only by the widget factory from a loaded widget file"},
    {"oxel.gui.CTimeLineWidget.AnimationBarIteratorT", "a time line's iterator: from a oxel.gui.CTimeLineWidget"},
    {"oxel.gui.CTimeLineWidget.AnimationIteratorT", "an animation bar's iterator, handed out with a time line's bars"},
    {"oxel.gui.CTimeLineWidget.KeyPointIteratorT", "an animation's iterator, handed out with a time line's bars"},
    {"oxel.misc.anim.CClipObject.KeyState", "read through a clip object's key states; the objects the sweep makes have none "
                                            "(a loaded clip's have, and the sweep names no clip file)"},
};
const size_t NotMadeCount = std::size(NotMade);

const Slow SlowByDesign[] = {
    {"oxel.core.CApplication.Load", 30.0, "loads every resource group of the program"},
    {"oxel.core.CResourceManager.LoadResources", 30.0, "loads a resource group"},
    // Switching the pacer off or to another rate waits for its thread to end its current sleep:
    // one period, at most 1,000 ms (one frame a second).
    {"oxel.core.CApplication.LimitFPS", 1.0, "waits for the frame pacer's thread, at most one period of 1 s"},
};
const size_t SlowByDesignCount = std::size(SlowByDesign);

const Listed NotPlainReads[] = {
    {"std.rand", "draws the next random number"},
};
const size_t NotPlainReadsCount = std::size(NotPlainReads);

const Listed FalseIsAnAnswer[] = {
    // An input handler's false says the widget did not take the event; it may still have changed
    // its state (a button's hover and press).
    {"OnChar", "the event was not taken"},
    {"OnKeyDown", "the event was not taken"},
    {"OnKeyUp", "the event was not taken"},
    {"OnMouseMove", "the event was not taken"},
    {"OnMouseDown", "the event was not taken"},
    {"OnMouseUp", "the event was not taken"},
    {"OnDoubleClick", "the event was not taken"},
    {"OnMouseWheel", "the event was not taken"},
};
const size_t FalseIsAnAnswerCount = std::size(FalseIsAnAnswer);

const Adoption Adoptions[] = {
    {"oxel.core.CSettingsGroup.AddChild", "oxel.core.CSettingsGroup('link')",
     "P.AddChild(oxel.core.SettingsGroupPtrT(C), '')"},
    {"oxel.misc.anim.CClipObject.SetPath", "oxel.misc.anim.CPathObject()", "P.SetPath(C)"},
    {"oxel.gui.CBaseWidget.AddWidget", "oxel.gui.CWidget('link', 0, 0)", "P.AddWidget(oxel.gui.CWidgetPtrT(C))"},
    // A window loaded with the game's template whose close plays its hide effect: the effect draws
    // the closing window through a widget of its parent.
    {"oxel.gui.CBaseWindow.AddChildWindow", "oxel.gui.CWindow()",
     "AS_DIALOG(C) and P.AddChildWindow(oxel.gui.CBaseWindowPtrT(C))"},
};
const size_t AdoptionsCount = std::size(Adoptions);

const HandOut HandOuts[] = {
    {"oxel.core.CResourceManager.GetFont", "oxel.core.g_Application.GetResourceManager().GetFont('main')",
     "a font is found only by its name, one of the program's fonts"},
    {"brim.effects.CImageWave",
     "brim.effects.CImageWave(oxel.misc.FloatVector(0, 0), oxel.misc.FloatVector(100, 0), oxel.misc.FloatVector(0, 10), 4)",
     "three points at once, which drawn values seldom give"},
    // A cell of the field, with its cap; a level of the catalogue.
    {"brim.CGameField.GetCell", "game.field.GetCell(3, 3)", "a cell is found by its place on the field"},
    {"brim.CLevelsSystem.GetLevel", "brim.g_GameStruct.Instance().GetLevelsSystem(0).GetLevel(0, 0)",
     "a level is found by its difficulty and its place"},
    // The read-only iterators come from the const begin and rbegin, which only a read-only list
    // takes.
    {"oxel.gui.CTreeWidget.SelectedNodesT.begin",
     "(function() local l = oxel.gui.CTreeWidget.SelectedNodesT() __const(l, true) return l.begin() end)()",
     "a read-only list's begin"},
    {"oxel.gui.CTreeWidget.SelectedNodesT.rbegin",
     "(function() local l = oxel.gui.CTreeWidget.SelectedNodesT() __const(l, true) return l.rbegin() end)()",
     "a read-only list's rbegin"},
};
const size_t HandOutsCount = std::size(HandOuts);

}  // namespace oxel::sweep
