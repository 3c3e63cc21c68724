// The audio library's interface as the sound system calls it: handles, flags, error codes and
// the entry points the program resolves at run time. Only the used subset is declared. It
// lives with the library rather than with the Win32 declarations: on Windows the system's
// headers give the types.
#pragma once

#include <windef.h>
#include <unknwn.h>

typedef DWORD HSAMPLE;
typedef DWORD HSTREAM;
typedef DWORD HCHANNEL;

typedef struct BASS_3DVECTOR {
  float x, y, z;
} BASS_3DVECTOR;

// BASS_Init flags
#define BASS_DEVICE_3D 4

// Sample, stream and channel flags
#define BASS_SAMPLE_LOOP 4
#define BASS_SAMPLE_3D 8
#define BASS_SAMPLE_OVER_VOL 0x10000
#define BASS_SAMPLE_OVER_POS 0x20000
#define BASS_SAMPLE_OVER_DIST 0x30000

// 3-D modes
#define BASS_3DMODE_NORMAL 0
#define BASS_3DMODE_RELATIVE 1
#define BASS_3DMODE_OFF 2

// BASS_ChannelIsActive results
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

// Error codes
#define BASS_OK 0
#define BASS_ERROR_MEM 1
#define BASS_ERROR_FILEOPEN 2
#define BASS_ERROR_DRIVER 3
#define BASS_ERROR_HANDLE 5
#define BASS_ERROR_FORMAT 6
#define BASS_ERROR_INIT 8
#define BASS_ERROR_START 9
#define BASS_ERROR_ALREADY 14
#define BASS_ERROR_NOCHAN 18
#define BASS_ERROR_ILLPARAM 20
#define BASS_ERROR_NO3D 21
#define BASS_ERROR_DEVICE 23
#define BASS_ERROR_FREQ 25
#define BASS_ERROR_NOTAVAIL 37
#define BASS_ERROR_DECODE 38
#define BASS_ERROR_FILEFORM 41
#define BASS_ERROR_UNKNOWN -1

#ifdef __cplusplus
extern "C" {
#endif

BOOL WINAPI BASS_Init(int device, DWORD frequency, DWORD flags, HWND window, const GUID* deviceGuid);
int WINAPI BASS_ErrorGetCode(void);
BOOL WINAPI BASS_Start(void);
BOOL WINAPI BASS_Stop(void);
BOOL WINAPI BASS_Free(void);
DWORD WINAPI BASS_GetVolume(void);
BOOL WINAPI BASS_SetVolume(DWORD volume);
BOOL WINAPI BASS_Set3DFactors(float distanceFactor, float rolloffFactor, float dopplerFactor);
void WINAPI BASS_Apply3D(void);
HSAMPLE WINAPI BASS_SampleLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD maxPlaybacks,
                               DWORD flags);
HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE sample, BOOL onlyNew);
BOOL WINAPI BASS_SampleStop(HSAMPLE sample);
BOOL WINAPI BASS_SampleFree(HSAMPLE sample);
HSTREAM WINAPI BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags);
void WINAPI BASS_StreamFree(HSTREAM stream);
BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart);
DWORD WINAPI BASS_ChannelIsActive(DWORD handle);
BOOL WINAPI BASS_ChannelSetFlags(DWORD handle, DWORD flags);
BOOL WINAPI BASS_ChannelSet3DAttributes(DWORD handle, int mode, float minDistance, float maxDistance,
                                        int insideAngle, int outsideAngle, int outsideVolume);
BOOL WINAPI BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position, const BASS_3DVECTOR* orientation,
                                      const BASS_3DVECTOR* velocity);

#ifdef __cplusplus
}
#endif
