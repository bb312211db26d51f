// The sound library the audio manager loads at run time ("bass.dll", here bin/bass.so): the
// functions it looks up by name, their types and the values it passes and reads.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

using QWORD = uint64_t;
using HSTREAM = DWORD;                          // a stream, also used as its channel; 0 is none

constexpr DWORD BASS_UNICODE = 0x80000000;      // the file name is wide text
constexpr DWORD BASS_SAMPLE_LOOP = 4;           // the channel starts again at its end

// What BASS_ChannelIsActive answers.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;        // stopped, ended or never played
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// What BASS_ErrorGetCode answers after a failure.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FILEFORM = 41;
constexpr int BASS_ERROR_UNKNOWN = -1;

// Led by the sample rate, which is all the manager reads.
struct BASS_CHANNELINFO
{
    DWORD freq;                                 // the stream's own sample rate, Hz
    DWORD chans;                                // 1 mono, 2 stereo
    DWORD flags;                                // BASS_SAMPLE_LOOP when set
    DWORD ctype;                                // 0: not told
    DWORD origres;                              // bits per sample of the source, 0 when not known
};

// The exported functions, by the types the callers cast GetProcAddress's answer to.
using BASS_InitFunction = BOOL (*)(int _device, DWORD _freq, DWORD _flags, HWND _window, const void* _class_id);
using BASS_StopFunction = BOOL (*)();
using BASS_FreeFunction = BOOL (*)();
// _mem TRUE: _file points at _length bytes that stay valid and unchanged while the stream
// lives (they are read in place). _mem FALSE: _file is a file name, wide with BASS_UNICODE.
using BASS_StreamCreateFileFunction = HSTREAM (*)(BOOL _mem, const void* _file, QWORD _offset, QWORD _length,
                                                  DWORD _flags);
using BASS_StreamFreeFunction = BOOL (*)(HSTREAM _stream);
using BASS_ErrorGetCodeFunction = int (*)();
using BASS_ChannelGetInfoFunction = BOOL (*)(DWORD _channel, BASS_CHANNELINFO* _info);
// Byte counts count 16-bit samples of every channel of the source at its own rate.
using BASS_ChannelGetLengthFunction = QWORD (*)(DWORD _channel);
using BASS_ChannelGetPositionFunction = QWORD (*)(DWORD _channel);
using BASS_ChannelBytes2SecondsFunction = float (*)(DWORD _channel, QWORD _bytes);
// _freq 0: the stream's own rate, -1: unchanged; _volume 0..100, -1: unchanged; _pan -100 (left
// only) .. 100 (right only), -101: unchanged.
using BASS_ChannelSetAttributesFunction = BOOL (*)(DWORD _channel, int _freq, int _volume, int _pan);
using BASS_ChannelSetFlagsFunction = DWORD (*)(DWORD _channel, DWORD _flags);
using BASS_ChannelPlayFunction = BOOL (*)(DWORD _channel, BOOL _restart);
using BASS_ChannelPauseFunction = BOOL (*)(DWORD _channel);
using BASS_ChannelStopFunction = BOOL (*)(DWORD _channel);
using BASS_ChannelIsActiveFunction = DWORD (*)(DWORD _channel);
