// DirectSound-shaped sound output: the device object, secondary sound buffers with play, stop,
// cursors, lock and unlock, volume, pan and frequency, mixed by the audio device beneath.
// Numeric values are DirectSound's documented ones.
#pragma once

#include "platform/audio_device.h"
#include "platform/win32_types.h"


enum : HRESULT {
    DS_OK = 0,
    DSERR_GENERIC = (HRESULT)0x80004005u,
    DSERR_NOINTERFACE = (HRESULT)0x80004002u,
    DSERR_INVALIDPARAM = (HRESULT)0x80070057u,
    DSERR_OUTOFMEMORY = (HRESULT)0x8007000Eu,
    DSERR_CONTROLUNAVAIL = (HRESULT)0x8878001Eu,
    DSERR_INVALIDCALL = (HRESULT)0x88780032u,
    DSERR_BADFORMAT = (HRESULT)0x88780064u,
    DSERR_NODRIVER = (HRESULT)0x88780078u,
    DSERR_BUFFERLOST = (HRESULT)0x88780096u,
};

enum : DWORD {
    DSSCL_NORMAL = 1,
    DSSCL_PRIORITY = 2,

    DSBCAPS_PRIMARYBUFFER = 0x1,
    DSBCAPS_STATIC = 0x2,
    DSBCAPS_CTRLFREQUENCY = 0x20,
    DSBCAPS_CTRLPAN = 0x40,
    DSBCAPS_CTRLVOLUME = 0x80,
    DSBCAPS_GETCURRENTPOSITION2 = 0x10000,

    DSBPLAY_LOOPING = 1,
    DSBLOCK_FROMWRITECURSOR = 1,
    DSBLOCK_ENTIREBUFFER = 2,

    DSBSTATUS_PLAYING = 1,
    DSBSTATUS_BUFFERLOST = 2,
    DSBSTATUS_LOOPING = 4,

    DSBFREQUENCY_ORIGINAL = 0,
    DSBFREQUENCY_MIN = 100,
    DSBFREQUENCY_MAX = 200000,

    WAVE_FORMAT_PCM = 1,
};

enum { DSBVOLUME_MIN = -10000, DSBVOLUME_MAX = 0, DSBPAN_LEFT = -10000, DSBPAN_CENTER = 0, DSBPAN_RIGHT = 10000 };

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
};

extern const GUID IID_IDirectSoundBuffer;
extern const GUID IID_IDirectSoundBuffer8;

// A secondary sound buffer. The 8 interface is the same object; QueryInterface adds a reference.
// Stop keeps the play position and Play goes on from there; a buffer that plays to its end
// without looping stops and returns to position 0.
struct IDirectSoundBuffer {
    HRESULT QueryInterface(const GUID& iid, void** out);
    ULONG AddRef();
    ULONG Release();
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT GetStatus(DWORD* status);
    HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* size1, void** region2, DWORD* size2,
                 DWORD flags);
    HRESULT Unlock(void* region1, DWORD size1, void* region2, DWORD size2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT SetVolume(LONG volume);
    HRESULT GetVolume(LONG* volume);
    HRESULT SetPan(LONG pan);
    HRESULT GetPan(LONG* pan);
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetFrequency(DWORD* frequency);
    HRESULT Restore();

    AudioVoice voice;
    DWORD flags;
    DWORD bytes;
    WAVEFORMATEX format;
    LONG volume;
    LONG pan;
    DWORD frequency;
    int references;
    int locked;
    int lostLocks;  // test hook: how many Locks still answer DSERR_BUFFERLOST
};
typedef IDirectSoundBuffer IDirectSoundBuffer8;

// The device object. Releasing its last reference closes the audio output.
struct IDirectSound8 {
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer);
    HRESULT SetCooperativeLevel(HWND window, DWORD level);
    ULONG AddRef();
    ULONG Release();

    int references;
};

typedef BOOL (*LPDSENUMCALLBACKA)(GUID* guid, const char* description, const char* module, void* context);

// Lists the primary driver (null GUID) and then every output device.
HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context);
// Opens the audio output; DSERR_NODRIVER when there is none. Only the default device (null) exists.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, void* outer);

// Test hook: the next `locks` calls of Lock on the buffer fail with DSERR_BUFFERLOST.
void SimulateSoundBufferLost(IDirectSoundBuffer* buffer, int locks);
