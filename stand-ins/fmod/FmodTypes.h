#pragma once
// Results, flags and records shared by our sound layer's calls. The layer
// stands in for the sound library the game was designed around, with the
// calls, result codes and mode bits the game's sound code relies on; every
// other value here is our own.
//
// Every call answers a FMOD_RESULT; the game only ever tests for FMOD_OK.

namespace FMOD {
class Channel;
class ChannelControl;
class ChannelGroup;
class DSPConnection;
class Sound;
class System;
namespace Studio {
class Bank;
class EventDescription;
class EventInstance;
class System;
}  // namespace Studio
}  // namespace FMOD

// The layer's interface version, as the creator passes it in.
constexpr unsigned FMOD_VERSION = 0x00010814;

enum FMOD_RESULT : int {
    FMOD_OK = 0,
    // The archive's file callbacks answer these two, so their numbers are fixed.
    FMOD_ERR_FILE_EOF = 16,
    FMOD_ERR_FILE_NOTFOUND = 18,
    // Our own.
    FMOD_ERR_FILE_BAD = 40,
    FMOD_ERR_FORMAT = 41,
    FMOD_ERR_INVALID_HANDLE = 42,
    FMOD_ERR_INVALID_PARAM = 43,
    FMOD_ERR_CHANNEL_ALLOC = 44,
    FMOD_ERR_EVENT_NOTFOUND = 45,
    FMOD_ERR_NOT_READY = 46,
    FMOD_ERR_TRUNCATED = 47,
    FMOD_ERR_HEADER_MISMATCH = 48,
    FMOD_ERR_ALREADY_LOADED = 49,
    FMOD_ERR_UNSUPPORTED = 50,
    FMOD_ERR_INTERNAL = 51,
};

// How a sound is made and played. Only the bits the game uses exist; the
// combinations 0x18008A (a looping music stream) and 0x180089 (one pass)
// follow from them.
using FMOD_MODE = unsigned int;
constexpr FMOD_MODE FMOD_DEFAULT = 0x0;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
constexpr FMOD_MODE FMOD_2D = 0x8;
constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;
// Made at once and read in the background: see Sound::getOpenState.
constexpr FMOD_MODE FMOD_NONBLOCKING = 0x10000;
constexpr FMOD_MODE FMOD_3D_WORLDRELATIVE = 0x80000;
constexpr FMOD_MODE FMOD_3D_INVERSEROLLOFF = 0x100000;

using FMOD_INITFLAGS = unsigned int;
constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0x0;
using FMOD_STUDIO_INITFLAGS = unsigned int;
constexpr FMOD_STUDIO_INITFLAGS FMOD_STUDIO_INIT_NORMAL = 0x0;
using FMOD_STUDIO_LOAD_BANK_FLAGS = unsigned int;
constexpr FMOD_STUDIO_LOAD_BANK_FLAGS FMOD_STUDIO_LOAD_BANK_NORMAL = 0x0;

enum FMOD_STUDIO_LOADING_STATE : int {
    FMOD_STUDIO_LOADING_STATE_UNLOADED = 1,
    FMOD_STUDIO_LOADING_STATE_LOADING = 2,
    FMOD_STUDIO_LOADING_STATE_LOADED = 3,
    FMOD_STUDIO_LOADING_STATE_ERROR = 4,
};

enum FMOD_STUDIO_STOP_MODE : int {
    FMOD_STUDIO_STOP_ALLOWFADEOUT = 0,
    FMOD_STUDIO_STOP_IMMEDIATE = 1,
};

enum FMOD_STUDIO_PLAYBACK_STATE : int {
    FMOD_STUDIO_PLAYBACK_PLAYING = 0,
    FMOD_STUDIO_PLAYBACK_STOPPED = 2,
    // Started, its sample data still loading: silent, its timeline held.
    FMOD_STUDIO_PLAYBACK_STARTING = 3,
};

// Where a sound made with FMOD_NONBLOCKING stands.
enum FMOD_OPENSTATE : int {
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

enum FMOD_SPEAKERMODE : int {
    FMOD_SPEAKERMODE_STEREO = 3,
};

enum FMOD_SOUND_TYPE : int {
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_OGGVORBIS = 1,
};

enum FMOD_SOUND_FORMAT : int {
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCMFLOAT = 1,
};

// Extra creation details; the game passes none.
struct FMOD_CREATESOUNDEXINFO;

// The reverb of one of the system's reverb instances, fields in this order.
struct FMOD_REVERB_PROPERTIES {
    float DecayTime;
    float EarlyDelay;
    float LateDelay;
    float HFReference;
    float HFDecayRatio;
    float Diffusion;
    float Density;
    float LowShelfFrequency;
    float LowShelfGain;
    float HighCut;
    float EarlyLateMix;
    float WetLevel;
};
constexpr int FMOD_REVERB_MAXINSTANCES = 4;

// The file system a game may put under the layer. The layer calls these from
// its own threads; each open file has its own handle.
using FMOD_FILE_OPEN_CALLBACK = FMOD_RESULT (*)(const char* name, unsigned int* filesize,
                                                void** handle, void* userdata);
using FMOD_FILE_CLOSE_CALLBACK = FMOD_RESULT (*)(void* handle, void* userdata);
using FMOD_FILE_READ_CALLBACK = FMOD_RESULT (*)(void* handle, void* buffer, unsigned int sizebytes,
                                                unsigned int* bytesread, void* userdata);
using FMOD_FILE_SEEK_CALLBACK = FMOD_RESULT (*)(void* handle, unsigned int pos, void* userdata);
// Asynchronous reads are not offered; the game passes null for both.
struct FMOD_ASYNCREADINFO;
using FMOD_FILE_ASYNCREAD_CALLBACK = FMOD_RESULT (*)(FMOD_ASYNCREADINFO* info, void* userdata);
using FMOD_FILE_ASYNCCANCEL_CALLBACK = FMOD_RESULT (*)(FMOD_ASYNCREADINFO* info, void* userdata);
