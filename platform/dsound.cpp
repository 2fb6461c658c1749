// The DirectSound-shaped layer over the audio device: the device object and its buffers.
#include "platform/dsound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Implements reference-counted sound buffers that play through voices of a shared audio device.
// DirectSoundCreate8 opens the device and gives the object that makes buffers; CreateSoundBuffer
// checks the format, allocates silent samples and registers the buffer's voice with the mixer.
// From then on the buffer methods steer playback by changing that voice under LockAudioDevice. A
// successful Lock leaves that lock held until Unlock, and other methods take it again meanwhile,
// so the code depends on the device lock nesting within a thread.
const GUID IID_IDirectSoundBuffer = {0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSoundBuffer8 = {0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};

// Counts live device objects, not their references and not buffers; the audio device is closed
// when this falls to zero.
static int g_DirectSoundObjects = 0;


HRESULT DirectSoundEnumerateA(LPDSENUMCALLBACKA callback, void* context)
{
    if (!callback)
        return DSERR_INVALIDPARAM;
    if (!callback(nullptr, "Primary Sound Driver", "", context))
        return DS_OK;
    const int count = CountAudioDevices();
    for (int i = 0; i < count; i++) {
        // The index goes into the first field, so every output has its own GUID. The variable
        // lives only for this pass of the loop: a callback that wants to keep the GUID must copy
        // it.
        GUID guid = {0x52756F78u + (DWORD)i, 0x5344, 0x4556, {'A', 'U', 'D', 'I', 'O', 'D', 'E', 'V'}};
        char description[64];
        snprintf(description, sizeof description, "Audio output %d", i + 1);
        if (!callback(&guid, description, "", context))
            break;
    }
    return DS_OK;
}

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, void* outer)
{
    if (!out || outer)
        return DSERR_INVALIDPARAM;
    *out = nullptr;
    // A named device is refused before anything is opened; only null, the default, goes on.
    if (device)
        return DSERR_NODRIVER;
    if (!OpenAudioDevice())
        return DSERR_NODRIVER;
    IDirectSound8* const ds = new IDirectSound8{};
    ds->references = 1;
    g_DirectSoundObjects++;
    *out = ds;
    return DS_OK;
}

HRESULT IDirectSound8::SetCooperativeLevel(HWND, DWORD level)
{
    return level >= DSSCL_NORMAL && level <= 4 ? DS_OK : DSERR_INVALIDPARAM;
}

ULONG IDirectSound8::AddRef() { return (ULONG)++references; }

ULONG IDirectSound8::Release()
{
    const int left = --references;
    if (left > 0)
        return (ULONG)left;
    delete this;
    if (--g_DirectSoundObjects == 0)
        CloseAudioDevice();
    return 0;
}

// Checks a buffer description: 16-bit PCM, mono or stereo, a rate DirectSound accepts and at
// least one whole frame.
static HRESULT CheckBufferDesc(const DSBUFFERDESC* desc)
{
    if (!desc || !desc->lpwfxFormat)
        return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER)
        return DSERR_INVALIDCALL;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    // A frame is one 16-bit sample per channel, so nBlockAlign must be 2 for mono and 4 for
    // stereo; later code divides by it without a test.
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2) || f.wBitsPerSample != 16 ||
        f.nBlockAlign != f.nChannels * 2 || f.nSamplesPerSec < DSBFREQUENCY_MIN ||
        f.nSamplesPerSec > DSBFREQUENCY_MAX)
        return DSERR_BADFORMAT;
    // The upper bound keeps byte sums such as play position plus lead inside 32 bits.
    if (desc->dwBufferBytes < f.nBlockAlign || desc->dwBufferBytes > 0x0FFFFFFF)
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, void* outer)
{
    if (!buffer || outer)
        return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    const HRESULT check = CheckBufferDesc(desc);
    if (check < 0)
        return check;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    // Whole 16-bit samples, so the byte size is rounded up to an even count.
    int16_t* const samples = (int16_t*)calloc(1, ((size_t)desc->dwBufferBytes + 1) & ~(size_t)1);
    if (!samples)
        return DSERR_OUTOFMEMORY;
    IDirectSoundBuffer* const b = new IDirectSoundBuffer{};
    b->flags = desc->dwFlags;
    b->bytes = desc->dwBufferBytes;
    b->format = f;
    b->frequency = f.nSamplesPerSec;
    b->references = 1;
    b->voice.samples = samples;
    // The division drops an incomplete last frame: 10 bytes of stereo give 2 frames, though bytes
    // stays 10 for Lock.
    b->voice.frames = desc->dwBufferBytes / f.nBlockAlign;
    b->voice.channels = f.nChannels;
    b->voice.step = AudioVoiceStep((int)f.nSamplesPerSec);
    SetAudioVoiceGains(&b->voice, 0, 0);
    // The mixer can reach the voice from here on, so this comes after its samples, length, step
    // and gains are set.
    AddAudioVoice(&b->voice);
    *buffer = b;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::QueryInterface(const GUID& iid, void** out)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    if (iid != IID_IDirectSoundBuffer && iid != IID_IDirectSoundBuffer8) {
        *out = nullptr;
        return DSERR_NOINTERFACE;
    }
    AddRef();
    *out = this;
    return DS_OK;
}

ULONG IDirectSoundBuffer::AddRef()
{
    LockAudioDevice();
    const int count = ++references;
    UnlockAudioDevice();
    return (ULONG)count;
}

ULONG IDirectSoundBuffer::Release()
{
    LockAudioDevice();
    const int left = --references;
    UnlockAudioDevice();
    if (left > 0)
        return (ULONG)left;
    // The voice leaves the mixer before its samples are freed, or the mixer could read freed
    // memory.
    RemoveAudioVoice(&voice);
    free(voice.samples);
    delete this;
    return 0;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    LockAudioDevice();
    const DWORD align = format.nBlockAlign;
    // The position is 32.32 fixed point: the upper half counts whole frames and the shift drops
    // the fraction. Frame 3500 of a 4000-frame stereo buffer is byte 14000; while playing, the
    // write cursor is then (14000 + 4096) % 16000 = 2096.
    const DWORD playByte = (DWORD)(voice.position >> 32) * align;
    // The write cursor leads the play cursor by one device period while playing.
    const DWORD lead = voice.playing ? 1024 * align : 0;
    const DWORD usable = voice.frames * align;
    UnlockAudioDevice();
    if (play)
        *play = playByte;
    if (write)
        *write = (playByte + lead) % usable;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status)
{
    if (!status)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    DWORD value = 0;
    if (voice.playing)
        value = DSBSTATUS_PLAYING | (voice.looping ? (DWORD)DSBSTATUS_LOOPING : 0u);
    *status = value;
    UnlockAudioDevice();
    return DS_OK;
}

// A successful Lock keeps the device locked until Unlock, so the mixer never reads a region
// while it is being written.
HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD count, void** region1, DWORD* size1, void** region2,
                                 DWORD* size2, DWORD lockFlags)
{
    if (!region1 || !size1)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    // Simulated losses are used up first: with lostLocks at 2, two calls fail and the third goes
    // on. Each failing path from here gives the device lock back; only success keeps it.
    if (lostLocks > 0) {
        lostLocks--;
        UnlockAudioDevice();
        return DSERR_BUFFERLOST;
    }
    if (locked) {
        UnlockAudioDevice();
        return DSERR_INVALIDCALL;
    }
    if (lockFlags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        count = bytes;
    } else if (lockFlags & DSBLOCK_FROMWRITECURSOR) {
        DWORD write = 0;
        GetCurrentPosition(nullptr, &write);
        offset = write;
    }
    if (offset >= bytes || count == 0 || count > bytes) {
        UnlockAudioDevice();
        return DSERR_INVALIDPARAM;
    }
    unsigned char* const base = reinterpret_cast<unsigned char*>(voice.samples);
    // The part up to the buffer's end comes first and the rest wraps to the start. With 1000
    // bytes, offset 900 and count 300, region 1 is the last 100 bytes and region 2 the first 200.
    const DWORD first = count < bytes - offset ? count : bytes - offset;
    *region1 = base + offset;
    *size1 = first;
    if (region2)
        *region2 = first < count ? base : nullptr;
    if (size2)
        *size2 = first < count ? count - first : 0;
    locked = 1;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void*, DWORD, void*, DWORD)
{
    LockAudioDevice();
    if (!locked) {
        UnlockAudioDevice();
        return DSERR_INVALIDCALL;
    }
    locked = 0;
    UnlockAudioDevice();
    // Two releases: one for the lock taken above, one for the lock that Lock left held.
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD playFlags)
{
    LockAudioDevice();
    voice.looping = (playFlags & DSBPLAY_LOOPING) ? 1 : 0;
    voice.playing = 1;
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop()
{
    LockAudioDevice();
    voice.playing = 0;
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= bytes)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    // A byte inside a frame is rounded down to the frame's start: in stereo, 5001 / 4 gives frame
    // 1250. The shift also clears the fraction.
    voice.position = (uint64_t)(position / format.nBlockAlign) << 32;
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG value)
{
    if (!(flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (value < DSBVOLUME_MIN || value > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    volume = value;
    // Gains depend on volume and pan together, so each setter passes the other's stored value too.
    SetAudioVoiceGains(&voice, volume, pan);
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG* value)
{
    if (!value)
        return DSERR_INVALIDPARAM;
    if (!(flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    *value = volume;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG value)
{
    if (!(flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (value < DSBPAN_LEFT || value > DSBPAN_RIGHT)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    pan = value;
    SetAudioVoiceGains(&voice, volume, pan);
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LONG* value)
{
    if (!value)
        return DSERR_INVALIDPARAM;
    if (!(flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    *value = pan;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD value)
{
    if (!(flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // This must come before the range check, which would refuse 0. GetFrequency then reports the
    // real rate, not 0.
    if (value == DSBFREQUENCY_ORIGINAL)
        value = format.nSamplesPerSec;
    if (value < DSBFREQUENCY_MIN || value > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    LockAudioDevice();
    frequency = value;
    voice.step = AudioVoiceStep((int)value);
    UnlockAudioDevice();
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* value)
{
    if (!value)
        return DSERR_INVALIDPARAM;
    if (!(flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    *value = frequency;
    return DS_OK;
}

// Nothing needs restoring, as the samples stay in ordinary memory. lostLocks is not reset, so a
// loop of Lock and Restore runs until the count is used up.
HRESULT IDirectSoundBuffer::Restore() { return DS_OK; }

void SimulateSoundBufferLost(IDirectSoundBuffer* buffer, int locks)
{
    LockAudioDevice();
    // Replaces any count still pending; 0 ends the simulation.
    buffer->lostLocks = locks;
    UnlockAudioDevice();
}
