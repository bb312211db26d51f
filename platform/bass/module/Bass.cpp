// The functions the module exports by name, over the mixer.
#include "platform/bass/Bass.h"

#include "platform/bass/module/Mixer.h"
#include "platform/win32/Path.h"

#include <string>

using platform::bass::CMixer;

// Turns the C calls into calls on the one CMixer. Bool results become TRUE or FALSE, while
// handles, byte counts and channel states go back as the mixer gives them. BASS_Init comes before
// playing, as it starts the decoding worker and the output, and the BASS_Free that matches the
// first BASS_Init takes them down. C linkage and default visibility let a lookup by plain name
// find the functions.
#define BASS_EXPORT extern "C" __attribute__((visibility("default")))

// The arguments are ignored: the mixer runs at its own fixed output rate and picks the device
// itself.
BASS_EXPORT BOOL BASS_Init(int, DWORD, DWORD, HWND, const void*)
{
    return CMixer::Instance().Init() ? TRUE : FALSE;
}

BASS_EXPORT BOOL BASS_Stop()
{
    CMixer::Instance().Stop();
    return TRUE;
}

BASS_EXPORT BOOL BASS_Free()
{
    return CMixer::Instance().Free() ? TRUE : FALSE;
}

// Of _flags only BASS_UNICODE is read here; looping is set through BASS_ChannelSetFlags.
BASS_EXPORT HSTREAM BASS_StreamCreateFile(BOOL _mem, const void* _file, QWORD _offset, QWORD _length, DWORD _flags)
{
    if (!_file)
        return 0;
    // The sound begins _offset bytes into the block, and _length counts from there.
    if (_mem)
        return CMixer::Instance().CreateFromMemory(static_cast<const uint8_t*>(_file) + _offset, _length);
    // Names go through the file layer: '\' separators, and names that differ only in case.
    const std::string path = (_flags & BASS_UNICODE) != 0
                                 ? platform::ToOsPath(std::wstring(static_cast<const wchar_t*>(_file)))
                                 : platform::ToOsPath(std::string(static_cast<const char*>(_file)));
    return CMixer::Instance().CreateFromFile(path);
}

BASS_EXPORT BOOL BASS_StreamFree(HSTREAM _stream)
{
    return CMixer::Instance().FreeStream(_stream) ? TRUE : FALSE;
}

BASS_EXPORT int BASS_ErrorGetCode()
{
    // A static call, so asking for the error does not construct the mixer.
    return CMixer::GetError();
}

BASS_EXPORT BOOL BASS_ChannelGetInfo(DWORD _channel, BASS_CHANNELINFO* _info)
{
    if (!_info)
        return FALSE;
    return CMixer::Instance().GetInfo(_channel, *_info) ? TRUE : FALSE;
}

BASS_EXPORT QWORD BASS_ChannelGetLength(DWORD _channel)
{
    return CMixer::Instance().GetLength(_channel);
}

BASS_EXPORT QWORD BASS_ChannelGetPosition(DWORD _channel)
{
    return CMixer::Instance().GetPosition(_channel);
}

BASS_EXPORT float BASS_ChannelBytes2Seconds(DWORD _channel, QWORD _bytes)
{
    return CMixer::Instance().BytesToSeconds(_channel, _bytes);
}

BASS_EXPORT BOOL BASS_ChannelSetAttributes(DWORD _channel, int _freq, int _volume, int _pan)
{
    return CMixer::Instance().SetAttributes(_channel, _freq, _volume, _pan) ? TRUE : FALSE;
}

BASS_EXPORT DWORD BASS_ChannelSetFlags(DWORD _channel, DWORD _flags)
{
    return CMixer::Instance().SetFlags(_channel, _flags);
}

BASS_EXPORT BOOL BASS_ChannelPlay(DWORD _channel, BOOL _restart)
{
    // Any nonzero _restart counts as TRUE.
    return CMixer::Instance().Play(_channel, _restart != FALSE) ? TRUE : FALSE;
}

BASS_EXPORT BOOL BASS_ChannelPause(DWORD _channel)
{
    return CMixer::Instance().Pause(_channel) ? TRUE : FALSE;
}

BASS_EXPORT BOOL BASS_ChannelStop(DWORD _channel)
{
    return CMixer::Instance().StopChannel(_channel) ? TRUE : FALSE;
}

BASS_EXPORT DWORD BASS_ChannelIsActive(DWORD _channel)
{
    return CMixer::Instance().IsActive(_channel);
}
