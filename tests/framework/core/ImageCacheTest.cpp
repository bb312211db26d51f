// The image cache folder: made empty under the cache folder, and switched off.
#include "framework/core/ImageCache.h"

#include "platform/win32/Folders.h"
#include "platform/win32/Path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using oxel::core::CImageCache;
namespace fs = std::filesystem;

TEST(ImageCache, MakesAnEmptyFolderUnderTheCacheFolder)
{
    const CImageCache cache;
    const fs::path folder = fs::path(std::getenv("XDG_CACHE_HOME")) / "LUMEN_IMAGE_CACHE";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(folder.string() + "/", platform::ToOsPath(cache.GetFolder()));

    const CImageCache again;                    // an existing folder is no error
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(ImageCache, GivesBackThePathItWasHanded)
{
    const CImageCache cache;
    for (const wchar_t* path : {L"", L"\\data\\images\\bg.png", L"images\\IMAGE.PNG"})
        EXPECT_EQ(path, cache.GetPath(path));
}
