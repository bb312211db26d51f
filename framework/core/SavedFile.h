// The player's saved state on disk: files that a crash, a full disk or an edit may have left
// damaged are moved aside instead of being read in part and written back shorter.
#pragma once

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
// empty, larger than MaxSavedFileBytes, without its declaration or with its root element not
// closed is renamed "<name>.corrupt-<UTC time>" (never over an earlier one) with an error in
// the log, and then "<name>.bak" is tried the same way.
SavedFileStates LoadSavedXml(CSettings& _settings, const std::wstring& _path);

// Saves the document over the file, keeping the replaced version as "<name>.bak"
// (CXmlWriter::SaveKeepingBackup). False, with an error in the log, when it failed.
bool SaveXmlFile(const misc::CXmlWriter& _document, const std::wstring& _path);

}  // namespace oxel::core
