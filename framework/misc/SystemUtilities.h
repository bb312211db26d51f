// System utilities for the program and its scripts: the system's version, access rights,
// writing files, deleting through the shell, joining paths, existence, file checksums, gzip
// compression and the proxy settings. Paths are Windows-style wide text.
#pragma once

#include <cstdint>
#include <string>

namespace oxel::misc {

struct ProxySettings
{
    bool Enable = false;
    std::wstring Host;
    int32_t Port = 80;
};

// Low 32 bits: the system's number (10 for NT above 6.0, 0 when not determined); high 32 bits:
// the service pack number.
uint64_t GetOSVersion();
// Lets the owner fully use the file or folder (with _inherit, everything below it too). Other
// users get nothing: the program's data stays private to whoever runs it. Failures are ignored.
void SetNamedFullAccess(const std::wstring& _path, bool _inherit);
// Writes text (UTF-16LE with the byte-order mark FF FE when not appending, or UTF-8 in text
// mode, where each '\n' becomes "\r\n"), creating the missing folders of the path first.
// False when the file cannot be written, or when the path's full form is longer than 511
// characters.
bool WriteFile(const std::wstring& _path, const std::wstring& _text, bool _append, bool _unicode);
bool WriteFile(const std::wstring& _path, const void* _bytes, uint32_t _count, bool _append);
// Text given as a literal is text, not bytes.
inline bool WriteFile(const std::wstring& _path, const wchar_t* _text, bool _append, bool _unicode)
{
    return WriteFile(_path, std::wstring(_text), _append, _unicode);
}
// Moves a file or folder to the trash; a relative path counts from the current folder. False
// when nothing was deleted, for an empty path or one naming the current folder, and when the
// full path is longer than 511 characters (a cut path would name a parent folder).
bool ShDeleteFile(const std::wstring& _path);
// The two paths joined with one '\', "." and ".." resolved; empty when the first path is longer
// than 511 characters or the result does not fit in 511.
std::wstring AppendPath(const std::wstring& _first, const std::wstring& _second);
bool CheckExistPath(const std::wstring& _path);
// The reflected CRC-32 (polynomial 0xEDB88320) of the whole file with the register starting
// at 0 and no final inversion ("abc" gives 0xCA6598D0); 0xFFFFFFFF when the file cannot be
// opened or fully read.
uint32_t CalcFileCRC(const std::wstring& _path);
// Gzip (level 6) of a file into another, and back. False when a file cannot be opened, a read
// or write fails or the gzip data is damaged.
bool Compress(const std::wstring& _source, const std::wstring& _destination);
bool Uncompress(const std::wstring& _source, const std::wstring& _destination);
// The web proxy the user set; false when none is set.
bool GetProxySettings(ProxySettings& _settings);
// The entries step of GetProxySettings: "scheme=host:port" entries separated by ';'. The first
// entry with a host and no scheme or "http" sets Host and Port (a missing port keeps Port).
bool ParseProxyServer(const std::wstring& _server, ProxySettings& _settings);

}  // namespace oxel::misc
