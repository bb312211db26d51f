// The quest checker: the framework started without a visible window on a data folder, as the
// game starts, then the quest read and printed.
//
//   quest_check [--dir D] [--save FILE] [--hit LEVEL SCENE X Y]...
//
// D is the data folder (default: the checker's own folder, as for the game). The tree goes to
// standard output: each level, scene, object and area with its attributes as read. Each --hit
// prints "hit LEVEL SCENE X Y:" and the ids of the scene's content objects, then areas, whose hit
// test holds at the point (flags are not looked at), or "none". --save writes the quest to FILE.
// The exit code is 1 when the quest has no levels, a --hit names an unknown level or scene, or
// the file cannot be written; 2 for a wrong call or a framework that cannot start.
#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/StandaloneApplication.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/FileWatcher.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/ValueFormatters.h"
#include "framework/misc/animation/Clip.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"
#include "scene/Area.h"
#include "scene/ClipObject.h"
#include "scene/EffectsList.h"
#include "scene/ImageObject.h"
#include "scene/Quest.h"
#include "scene/SceneGroup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace oxel;

constexpr unsigned ScreenWidth = 1024;
constexpr unsigned ScreenHeight = 768;

struct HitQuery
{
    std::string Level, Scene, X, Y;
    float PointX = 0.0f, PointY = 0.0f;
};

// The application without its own set-up: the renderer for the pictures' pixels, the resource
// manager for the images.
class CCheckApplication : public core::CApplication
{
public:
    explicit CCheckApplication(core::CSystemIntegration* _shell)
    {
        SetSystemIntegration(_shell);
        m_Renderer = std::make_unique<graphics::CRenderer>(this);
    }
    void MakeResourceManager()
    {
        m_ResourceManager = std::make_unique<core::CResourceManager>();
        m_Renderer->SetSurfaceLoader(m_ResourceManager.get());
    }
    // The pictures go before the device that holds their textures.
    ~CCheckApplication() override
    {
        if (m_Renderer)
            m_Renderer->SetSurfaceLoader(nullptr);
        m_ResourceManager.reset();
    }
};

bool ReadNumber(const std::string& _text, float& _value)
{
    char* end = nullptr;
    _value = std::strtof(_text.c_str(), &end);
    return !_text.empty() && *end == '\0';
}

std::string Text(const std::wstring& _text)
{
    return misc::ToUtf8(_text);
}

// A text in double quotes, with quotes, backslashes and line ends escaped.
std::string Quoted(const std::string& _text)
{
    std::string quoted = "\"";
    for (const char c : _text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (c == '\n')
            quoted += "\\n";
        else if (c == '\r')
            quoted += "\\r";
        else
            quoted += c;
    }
    return quoted + "\"";
}

void PrintBase(const zorn::CBaseSceneObject& _object)
{
    std::printf(" id=%s flags=%d hint=%s", Quoted(Text(_object.GetId())).c_str(), int(_object.GetObjectFlags()),
                Quoted(Text(_object.GetHint())).c_str());
    auto& object = const_cast<zorn::CBaseSceneObject&>(_object);
    if (!object.GetUserData().empty())
        std::printf(" ud=%s", Quoted(object.GetUserData()).c_str());
    const char* const names[zorn::CBaseSceneObject::ScriptsCount] = {"s1", "s2", "s3"};
    for (int kind = 0; kind < zorn::CBaseSceneObject::ScriptsCount; ++kind)
    {
        const std::string& script = _object.GetLuaScript(static_cast<zorn::CBaseSceneObject::Scripts>(kind));
        if (!script.empty())
            std::printf(" %s=%s", names[kind], Quoted(script).c_str());
    }
}

void PrintObject(const zorn::CBaseSceneObject& _object, const char* _indent)
{
    const auto* clip = dynamic_cast<const zorn::CClipObject*>(&_object);
    const auto* image = dynamic_cast<const zorn::CImageObject*>(&_object);
    const auto* group = dynamic_cast<const zorn::CSceneGroup*>(&_object);
    std::printf("%s%s", _indent, clip ? "clip" : image ? "image" : group ? "group" : "object");
    PrintBase(_object);
    if (const auto* placed = dynamic_cast<const zorn::CObject*>(&_object))
    {
        std::printf(" sound=%s offset=\"%s\"", Quoted(Text(placed->GetSound())).c_str(),
                    misc::FormatFloatPair(placed->GetPos()));
        std::printf(" angle=%s", misc::FormatFloat(placed->GetAngle()));
        std::printf(" size=\"%s\"", misc::FormatFloatPair(placed->GetSize()));
        std::printf(" color=%s", misc::FormatColor(placed->GetColor()));
        std::printf(" %s=%s", clip ? "clip_id" : "image_id", Quoted(Text(placed->GetSourceId())).c_str());
        std::printf(" source_size=\"%s\"", misc::FormatFloatPair(placed->GetSourceSize()));
        if (clip)
            std::printf(" use_alpha=%s clip_time=%s", misc::FormatBool(clip->IsUsingAlpha()),
                        misc::FormatFloat(clip->GetClipTime()));
    }
    std::printf("\n");
    if (group)
        for (auto child = group->GetChilds(); !child.IsEnd(); child.Next())
            PrintObject(*child.Get(), "      ");
}

void PrintQuest(const zorn::CQuest& _quest)
{
    for (auto level = _quest.GetLevels(); !level.IsEnd(); level.Next())
    {
        const zorn::CLevel& current = *level.Get();
        std::printf("level id=%s s1=%s s2=%s\n", Quoted(Text(current.GetId())).c_str(),
                    Quoted(current.GetLuaScript(zorn::CLevel::ScriptLevel)).c_str(),
                    Quoted(current.GetLuaScript(zorn::CLevel::ScriptStart)).c_str());
        for (auto scene = current.GetScenes(); !scene.IsEnd(); scene.Next())
        {
            const zorn::CScene& shown = *scene.Get();
            std::printf("  scene id=%s size=\"%s\"", Quoted(Text(shown.GetId())).c_str(),
                        misc::FormatFloatPair(shown.GetSize()));
            std::printf(" offset=\"%s\"\n", misc::FormatFloatPair(shown.GetOffset()));
            for (auto object = shown.GetObjects(); !object.IsEnd(); object.Next())
                PrintObject(*object.Get(), "    ");
            for (auto area = shown.GetAreas(); !area.IsEnd(); area.Next())
            {
                std::printf("    area");
                PrintBase(*area.Get());
                const auto* polygon = dynamic_cast<const zorn::CArea*>(area.Get().get());
                if (const auto* sounding = dynamic_cast<const zorn::CSceneObject*>(area.Get().get()))
                    std::printf(" sound=%s", Quoted(Text(sounding->GetSound())).c_str());
                if (polygon)
                    for (const auto& point : polygon->GetPoints())
                        std::printf(" point=\"%s\"", misc::FormatFloatPair(point->m_Offset));
                std::printf("\n");
            }
        }
    }
}

// False for an unknown level or scene.
bool PrintHit(const zorn::CQuest& _quest, const HitQuery& _query)
{
    const zorn::CLevel* level = _quest.GetLevelById(misc::Utf8ToWide(_query.Level));
    const zorn::CScene* scene = level ? level->GetSceneById(misc::Utf8ToWide(_query.Scene)) : nullptr;
    if (!scene)
    {
        std::fprintf(stderr, "quest_check: no %s \"%s\"\n", level ? "scene" : "level",
                     (level ? _query.Scene : _query.Level).c_str());
        return false;
    }
    const misc::Vector<float> point(_query.PointX, _query.PointY);
    std::string ids;
    for (auto object = scene->GetContentObjects(); !object.IsEnd(); object.Next())
        if (object.Get()->HitTest(point))
            ids += " " + Text(object.Get()->GetId());
    for (auto area = scene->GetAreas(); !area.IsEnd(); area.Next())
        if (area.Get()->HitTest(point))
            ids += " " + Text(area.Get()->GetId());
    std::printf("hit %s %s %s %s:%s\n", _query.Level.c_str(), _query.Scene.c_str(), _query.X.c_str(),
                _query.Y.c_str(), ids.empty() ? " none" : ids.c_str());
    return true;
}

int Usage(const char* _program)
{
    std::fprintf(stderr, "usage: %s [--dir D] [--save FILE] [--hit LEVEL SCENE X Y]...\n", _program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string folder, save;
    std::vector<HitQuery> hits;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--dir" && i + 1 < argc)
            folder = argv[++i];
        else if (argument == "--save" && i + 1 < argc)
            save = argv[++i];
        else if (argument == "--hit" && i + 4 < argc)
        {
            HitQuery query{argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]};
            if (!ReadNumber(query.X, query.PointX) || !ReadNumber(query.Y, query.PointY))
                return Usage(argv[0]);
            hits.push_back(query);
            i += 4;
        }
        else
            return Usage(argv[0]);
    }
    // Both named from where the checker was started.
    std::error_code error;
    if (!folder.empty())
        folder = fs::absolute(folder, error).string();
    if (!save.empty())
        save = fs::absolute(save, error).string();

    // Without a display or OpenGL: the software device draws into a window nobody sees.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("OXEL_NO_GL", "1", 1);
    misc::CFileWatcher::SetWatchingDisabled(true);
    misc::anim::CClip::SetLoadHiddenObjects(false);
    const std::wstring data = folder.empty() ? platform::GetProgramFolder() : platform::FromOsPath(folder);
    if (!SetCurrentDirectoryW(data.c_str()))
    {
        std::fprintf(stderr, "quest_check: cannot enter %s\n", folder.c_str());
        return 2;
    }

    int result = 0;
    core::CStandaloneApplication shell(false, false);
    {
        if (!shell.Init() || !shell.CreateOrResizeWindow(false, true, ScreenWidth, ScreenHeight))
        {
            std::fprintf(stderr, "quest_check: no window\n");
            return 2;
        }
        CCheckApplication application(&shell);
        graphics::CRenderer* renderer = application.GetRenderer();
        renderer->SetSourceResolution(ScreenWidth, ScreenHeight);
        if (!renderer->InitWindow(false, true, ScreenWidth, ScreenHeight))
        {
            std::fprintf(stderr, "quest_check: no drawing device\n");
            return 2;
        }
        application.MakeResourceManager();
        application.GetSettings().LoadXml(L"properties\\resources.xml");
        application.GetResourceManager()->LoadResources(application.GetSettings());

        zorn::CQuest& quest = zorn::CQuest::Instance();
        if (folder.empty())
            quest.Load();
        else
            quest.LoadFile(data + L"\\properties\\quest.xml");
        PrintQuest(quest);
        if (quest.EnumLevels() == 0)
        {
            std::fprintf(stderr, "quest_check: the quest has no levels\n");
            result = 1;
        }
        for (const HitQuery& query : hits)
            if (!PrintHit(quest, query))
                result = 1;
        if (!save.empty() && !quest.Save(platform::FromOsPath(save)))
        {
            std::fprintf(stderr, "quest_check: cannot write %s\n", save.c_str());
            result = 1;
        }
        std::fflush(stdout);
        // The objects hold the resource manager's pictures: they go first.
        quest.Clear();
        zorn::CEffectsList::Instance().Clear();
    }
    shell.Release();
    return result;
}
