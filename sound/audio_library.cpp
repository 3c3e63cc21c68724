// Extraction, loading and resolution of the embedded audio library.
#include "sound/audio_library.h"

#include <string.h>

// Makes the BASS audio library that is embedded in the program callable at run time.
// LoadAudioLibrary copies the resource to a temporary file, loads that file, resolves the listed
// names into entries and then binds the typed pointers the program calls. If a step fails, it
// reports the reason as debug output and returns 0, and the program carries on without sound. A
// non-null module marks a loaded library, and UnloadAudioLibrary relies on it. Unloading clears
// only module, so the entry pointers must not be used afterwards even though they keep their old
// values.
AudioLibrary TheAudioLibrary;

// The index of a name here is the index of its address in entries, so both follow
// kAudioEntryCount. Too many names do not compile; too few leave null pointers at the end, which
// the strcmp in Entry would then read.
const char* const kAudioEntryNames[kAudioEntryCount] = {
    // set-up
    "BASS_SetConfig", "BASS_GetConfig", "BASS_GetVersion", "BASS_GetDeviceDescription", "BASS_ErrorGetCode",
    "BASS_Init", "BASS_SetDevice", "BASS_GetDevice", "BASS_Free", "BASS_GetDSoundObject", "BASS_GetInfo",
    "BASS_Update", "BASS_GetCPU", "BASS_Start", "BASS_Stop", "BASS_Pause", "BASS_SetVolume", "BASS_GetVolume",
    // 3-D and EAX
    "BASS_Set3DFactors", "BASS_Get3DFactors", "BASS_Set3DPosition", "BASS_Get3DPosition", "BASS_Apply3D",
    "BASS_SetEAXParameters", "BASS_GetEAXParameters",
    // music modules
    "BASS_MusicLoad", "BASS_MusicFree", "BASS_MusicGetName", "BASS_MusicGetLength", "BASS_MusicSetAttribute",
    "BASS_MusicGetAttribute",
    // samples
    "BASS_SampleLoad", "BASS_SampleCreate", "BASS_SampleCreateDone", "BASS_SampleFree", "BASS_SampleGetInfo",
    "BASS_SampleSetInfo", "BASS_SampleGetChannel", "BASS_SampleStop",
    // streams
    "BASS_StreamCreate", "BASS_StreamCreateFile", "BASS_StreamCreateURL", "BASS_StreamCreateFileUser",
    "BASS_StreamFree", "BASS_StreamGetLength", "BASS_StreamGetTags", "BASS_StreamGetFilePosition",
    // recording
    "BASS_RecordGetDeviceDescription", "BASS_RecordInit", "BASS_RecordSetDevice", "BASS_RecordGetDevice",
    "BASS_RecordFree", "BASS_RecordGetInfo", "BASS_RecordGetInputName", "BASS_RecordSetInput",
    "BASS_RecordGetInput", "BASS_RecordStart",
    // channels
    "BASS_ChannelBytes2Seconds", "BASS_ChannelSeconds2Bytes", "BASS_ChannelGetDevice", "BASS_ChannelIsActive",
    "BASS_ChannelGetInfo", "BASS_ChannelSetFlags", "BASS_ChannelPreBuf", "BASS_ChannelPlay", "BASS_ChannelStop",
    "BASS_ChannelPause", "BASS_ChannelSetAttributes", "BASS_ChannelGetAttributes", "BASS_ChannelSlideAttributes",
    "BASS_ChannelIsSliding", "BASS_ChannelSet3DAttributes", "BASS_ChannelGet3DAttributes",
    "BASS_ChannelSet3DPosition", "BASS_ChannelGet3DPosition", "BASS_ChannelSetPosition", "BASS_ChannelGetPosition",
    "BASS_ChannelGetLevel", "BASS_ChannelGetData", "BASS_ChannelSetSync", "BASS_ChannelRemoveSync",
    "BASS_ChannelSetDSP", "BASS_ChannelRemoveDSP", "BASS_ChannelSetFX", "BASS_ChannelRemoveFX",
    "BASS_ChannelSetEAXMix", "BASS_ChannelGetEAXMix", "BASS_ChannelSetLink", "BASS_ChannelRemoveLink",
    // effects
    "BASS_FXSetParameters", "BASS_FXGetParameters",
};

namespace {

// Looked up under the resource type "BASS"; the embedded library must carry the same number and
// type to be found.
constexpr int kAudioLibraryResource = 471;

// Returns null both for a name that is not in the table and for one the loaded library does not
// export. The entries must be filled before the first call.
FARPROC Entry(const AudioLibrary* library, const char* name) {
  for (int i = 0; i < kAudioEntryCount; ++i) {
    if (strcmp(kAudioEntryNames[i], name) == 0) return library->entries[i];
  }
  return nullptr;
}

// Stores the address even when it is null and reports whether it was found. The function type
// comes from the member passed in, and the compiler cannot check it against the library, so the
// name and the member must be paired with care.
template <typename Pointer>
bool Bind(const AudioLibrary* library, const char* name, Pointer* pointer) {
  // Through a generic function type: the entry's real type is the one the library exports.
  *pointer = reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(Entry(library, name)));
  return *pointer != nullptr;
}

// Adding a library call to the program takes a line here and a name in kAudioEntryNames. Without
// the name, Entry returns null and loading fails as a whole.
bool BindUsedEntries(AudioLibrary* library) {
  bool all = true;
  // &= does not short-circuit, so the remaining pointers are still bound after a miss, and one
  // miss keeps the result false.
  all &= Bind(library, "BASS_ErrorGetCode", &library->ErrorGetCode);
  all &= Bind(library, "BASS_Init", &library->Init);
  all &= Bind(library, "BASS_Free", &library->Free);
  all &= Bind(library, "BASS_Start", &library->Start);
  all &= Bind(library, "BASS_Stop", &library->Stop);
  all &= Bind(library, "BASS_SetVolume", &library->SetVolume);
  all &= Bind(library, "BASS_GetVolume", &library->GetVolume);
  all &= Bind(library, "BASS_Set3DFactors", &library->Set3DFactors);
  all &= Bind(library, "BASS_Apply3D", &library->Apply3D);
  all &= Bind(library, "BASS_SampleLoad", &library->SampleLoad);
  all &= Bind(library, "BASS_SampleFree", &library->SampleFree);
  all &= Bind(library, "BASS_SampleGetChannel", &library->SampleGetChannel);
  all &= Bind(library, "BASS_SampleStop", &library->SampleStop);
  all &= Bind(library, "BASS_StreamCreateFile", &library->StreamCreateFile);
  all &= Bind(library, "BASS_StreamFree", &library->StreamFree);
  all &= Bind(library, "BASS_ChannelIsActive", &library->ChannelIsActive);
  all &= Bind(library, "BASS_ChannelSetFlags", &library->ChannelSetFlags);
  all &= Bind(library, "BASS_ChannelPlay", &library->ChannelPlay);
  all &= Bind(library, "BASS_ChannelSet3DAttributes", &library->ChannelSet3DAttributes);
  all &= Bind(library, "BASS_ChannelSet3DPosition", &library->ChannelSet3DPosition);
  return all;
}

// Writes the resource to a new file that only the user can read (GetTempFileNameA creates it
// exclusively with owner-only rights), so no other user can swap the code before it is loaded.
bool WriteTemporaryCopy(AudioLibrary* library, const void* bytes, DWORD size) {
  char directory[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, directory);
  // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so a
  // length of MAX_PATH or more means directory holds no usable path.
  if (length == 0 || length >= MAX_PATH) return false;
  if (GetTempFileNameA(directory, "bas", 0, library->tempFileName) == 0) return false;
  HANDLE file = CreateFileA(library->tempFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  bool written = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    // A short write counts as a failure: a truncated library must not reach LoadLibraryA.
    written = WriteFile(file, bytes, size, &done, nullptr) && done == size;
    // CloseHandle stands first so that it runs even after a failed write; with the operands
    // swapped, the handle would stay open and get in the way of the deletion below.
    written = CloseHandle(file) && written;
  }
  // Also covers a failed CreateFileA, because GetTempFileNameA has already created the file by
  // then.
  if (!written) DeleteFileA(library->tempFileName);
  return written;
}

// A run without sound says why once, rather than leaving the user to wonder.
int RunWithoutSound(const char* why) {
  OutputDebugStringA("sound: ");
  OutputDebugStringA(why);
  OutputDebugStringA("; running without sound\n");
  // Returning 0 lets each failure in LoadAudioLibrary report its reason and leave in one
  // statement.
  return 0;
}

}  // namespace

int LoadAudioLibrary(AudioLibrary* library) {
  // Clears the handle, the path and all pointers, so a later unload after an early failure does
  // nothing. Do not call this on a library that is still loaded: its module handle would be lost.
  // The structure must stay plain data for memset to be valid.
  memset(library, 0, sizeof(*library));
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(kAudioLibraryResource), "BASS");
  if (resource == nullptr) return RunWithoutSound("the audio library is not in the program");
  DWORD size = SizeofResource(nullptr, resource);
  // An empty resource is not loaded; bytes then stays null and takes the same exit as a missing
  // one.
  HGLOBAL loaded = size != 0 ? LoadResource(nullptr, resource) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return RunWithoutSound("the audio library is not in the program");
  if (!WriteTemporaryCopy(library, bytes, size)) {
    return RunWithoutSound("the audio library could not be copied to the temporary folder");
  }

  library->module = LoadLibraryA(library->tempFileName);
  if (library->module == nullptr) {
    // The file has to be deleted here, because UnloadAudioLibrary returns early when module is
    // null.
    DeleteFileA(library->tempFileName);
    return RunWithoutSound("the audio library's temporary copy could not be loaded");
  }
  // Where the system allows it, the copy goes at once: the loaded code stays mapped, and no run
  // that ends without shutting sound down (a closed window, a signal) leaves it behind.
  DeleteFileA(library->tempFileName);
  // A missing export only leaves a null entry at this point. Whether it matters is decided by
  // BindUsedEntries, so a library without some unused function still loads.
  for (int i = 0; i < kAudioEntryCount; ++i) library->entries[i] = GetProcAddress(library->module, kAudioEntryNames[i]);
  if (!BindUsedEntries(library)) {
    UnloadAudioLibrary(library);
    return RunWithoutSound("the audio library lacks entry points the program calls");
  }
  return 1;
}

BOOL UnloadAudioLibrary(AudioLibrary* library) {
  // Covers a load that failed and a second unload; both return 0 without touching the file.
  if (library->module == nullptr) return 0;
  // Freed before the deletion below, since Windows refuses to delete the file of a module that is
  // still mapped.
  FreeLibrary(library->module);
  library->module = nullptr;
  // Deleted already at load time where the system lets a loaded module's file go.
  return DeleteFileA(library->tempFileName) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
