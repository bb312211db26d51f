// The player's saved state on disk: files that a crash, a full disk or an edit may have left
// damaged are moved aside instead of being read in part and written back shorter.
#pragma once

#include "framework/core/SavedFileShape.h"

#include <cstdint>
#include <string>

namespace oxel::misc {
class CXmlWriter;
}

namespace oxel::core {

class CSettings;

// A saved file larger than this is taken as damaged rather than read.
constexpr uint32_t MaxSavedFileBytes = 16u << 20;

enum SavedFileStates
{
    SavedFileLoaded,                            // the file itself
    SavedFileLoadedBackup,                      // its "<name>.bak", the file being missing or damaged
    SavedFileMissing,                           // neither: the tree is unchanged
};

// Loads a saved XML file into the tree as LoadXml does, but only a whole one. A file that is
// not a regular file, empty, larger than MaxSavedFileBytes, not well-formed
// (misc::IsXmlWellFormed: a zero in it is damage too), without its declaration, or not of the
// shape (CheckSavedFileShape), or whose values written again would pass MaxSavedFileBytes, is
// set aside (SetAsideSavedFile) and then "<name>.bak" is tried the same way. With a shape the
// tree is to start empty: a refused file's content is removed from it again. A copy read as
// UTF-8 with bytes that are no text gives way to one that reads whole (it is then set aside);
// only when none is left does such a copy cost its characters only (misc::MendXmlUtf8), the
// newer first, with an error in the log; the first SaveXmlFile over the file keeps the original
// read (KeepMendedOriginal). A damaged copy that cannot be set aside is never saved over: each
// save of the file sets it aside first and is refused while it cannot. What stands at the names
// a save makes beside the file but is no regular file is set aside first (SetAsideAtSaveNames).
SavedFileStates LoadSavedXml(CSettings& _settings, const std::wstring& _path,
                             const SavedFileShape& _shape = SavedFileShape());

// Saves the document over the file, keeping the replaced version as "<name>.bak"
// (CXmlWriter::SaveKeepingBackup); the file's folder is made again (0700) when it has gone. A
// file read with bytes that are no text keeps its original first, and a damaged copy that its
// read could not set aside is set aside first; the save fails when it cannot. What stands at the
// names the save makes beside the file but is no regular file is set aside. A document larger than MaxSavedFileBytes is not written. In the locked saves folder (LockSavesFolder) only while this process holds its lock.
// False, with an error in the log, when it failed.
bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path);

}  // namespace oxel::core
