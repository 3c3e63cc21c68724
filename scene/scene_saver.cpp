// The landscape application: construction, the load sequence, the device states, the frame
// update and the render order (see scene_saver.h). Every draw step relies on the states the
// steps before it leave, so the order and the state lists are part of the contract.
#include "scene/scene_saver.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "media/archive_reader.h"
#include "media/media_resource.h"
#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "media/vertex_shader_loader.h"
#include "settings/config_dialog.h"
#include "scene/archive_texture.h"
#include "scene/billboards.h"
#include "scene/grass.h"
#include "scene/load_cancel.h"
#include "settings/default_settings.h"
#include "settings/saver_settings.h"
#include "shell/log_file.h"
#include "shell/quit_request.h"

// Runs the scene from load to picture. LoadScene unpacks the archive and fills the members and the
// globals TheGrass and TheForest; after that FrameMove advances fade, creatures, river, shader
// clock and camera, and RenderFrame draws the result. The view transform lives on the device,
// where both the sound update and DrawScene read it back, so the camera has to be updated before
// either. DrawScene is also handed to the fade code through CutShot, and therefore leaves
// clearing, fading and overlays to RenderFrame. ShaderTime is the clock passed to both the tree
// and the grass drawing.
float ShaderTime = 0;

namespace {
unsigned TimeSeed() { return static_cast<unsigned>(time(nullptr)); }
}  // namespace

// Called once per LoadScene. It can be pointed at another function; one that returns a constant
// makes the random draws of the load repeat from run to run.
unsigned (*SceneSeed)() = TimeSeed;

namespace {

constexpr int kSceneArchive = 453;
constexpr float kShaderTimeWrap = 3141.5928f;  // 1000 pi: the shaders' waves repeat there

// Extracts one file of the scene archive; the caller frees the bytes.
bool Extract(MemoryArchive* archive, const char* path, BYTE** bytes, uint32_t* size) {
  *bytes = nullptr;
  *size = 0;
  return ExtractArchiveFile(bytes, size, path, archive, nullptr) != 0;
}

void SetStageFilters(IDirect3DDevice8* device, DWORD stage) {
  device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
}

D3DCOLORVALUE Colour(float r, float g, float b, float a) { return D3DCOLORVALUE{r, g, b, a}; }

// SetRenderState takes a DWORD, and the fog distances must arrive as the float's bit pattern:
// 2200.0f becomes 0x45098000. A plain cast would pass the integer 2200, which Direct3D would read
// as a float close to zero.
DWORD FloatBits(float f) {
  DWORD d;
  memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

// ---- Construction and small hooks ---------------------------------------------------------------

SceneSaver::SceneSaver() : viewAcrossReset(), fadeTimer(0), fadeTimerLimit(2), useMoreGrass(false) { InitTrackSet(&tracks); }

void SceneSaver::SetSceneDefaults() {
  overlayQuad.glyphHeight = 0.06375f;
  overlayQuad.glyphWidth = 0.047f;
  overlayQuad.advance = 0.79f;
  overlayQuad.clockX = 0.69f;
  overlayQuad.clockY = 0.92f;
  overlayQuad.fpsX = 0.01f;
  overlayQuad.fpsY = 0.01f;
  useMoreGrass = DefaultUseMoreGrass != 0;
}

// UseMoreGrass lives under the settings key beside the shell's values, with the same 2/1 rule.
void SceneSaver::ReadExtraSettings() {
  // Without a settings key the current choice stands. The value passed to ReadRegistryFlag starts
  // as that choice too, so it also survives if the call leaves the value untouched.
  HKEY key = OpenSettingsKey(KEY_READ);
  if (key == 0) return;
  uint8_t value = useMoreGrass ? 1 : 0;
  ReadRegistryFlag(key, "UseMoreGrass", &value);
  useMoreGrass = value != 0;
  RegCloseKey(key);
}

void SceneSaver::WriteExtraSettings() {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  if (key == 0) return;
  WriteRegistryFlag(key, "UseMoreGrass", useMoreGrass ? 1 : 0);
  // Forces the value out to the registry's storage before the key is closed, instead of leaving it
  // to the lazy writer.
  RegFlushKey(key);
  RegCloseKey(key);
}

void SceneSaver::ResetExtraSettings() { useMoreGrass = DefaultUseMoreGrass != 0; }

void SceneSaver::InitExtraConfigControls(HWND dialog) {
  CheckDlgButton(dialog, kMoreGrassBox, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
}

int SceneSaver::HandleExtraConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kMoreGrassBox) {
    // The flag is flipped first and the box is then set from it, so the two stay in step. The
    // change lives only in memory until WriteExtraSettings runs.
    useMoreGrass = !useMoreGrass;
    CheckDlgButton(dialog, kMoreGrassBox, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
  }
  return 0;
}

LRESULT SceneSaver::DefaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void SceneSaver::StartSound() {
  StartSceneSound(&sound, settings.Music != 0, settings.SFX != 0, settings.MusicVolume, mainWindow, log);
}

void SceneSaver::StopSound() { StopSceneSound(&sound, settings.Music != 0, settings.SFX != 0); }

int SceneSaver::ReleaseScene() {
  // Device objects the scene objects made outside the pool and the texture manager; the shell
  // calls this before it releases the device.
  ReleaseTerrain(&terrain);
  ReleaseSunFlare(&sun);
  ReleaseFadeSurfaces(&shotFade);
  // The pointer is cleared after the release, here and for the grass sections below, so a second
  // call finds nothing to release twice.
  if (spray.buffer != nullptr) spray.buffer->Release();
  spray.buffer = nullptr;
  for (GrassSection& section : TheGrass.sections) {
    if (section.buffer != nullptr) section.buffer->Release();
    section.buffer = nullptr;
  }
  return 0;
}

void SceneSaver::ReleaseDeviceObjects() {
  // A device reset returns the transforms to their defaults. The view is kept here and put back by
  // RestoreDeviceObjects, so a frame drawn before the camera sets a new one still has the right
  // view.
  device->GetTransform(D3DTS_VIEW, &viewAcrossReset);
  ReleaseFadeSurfacesForReset(&shotFade, device);
}

void SceneSaver::RestoreDeviceObjects(IDirect3DDevice8* device) {
  device->SetTransform(D3DTS_VIEW, &viewAcrossReset);
  RestoreFadeSurfaces(&shotFade, device);
}

void SceneSaver::CutShot(void* context) {
  SceneSaver* self = static_cast<SceneSaver*>(context);
  // CaptureFrame receives DrawSceneInto as its drawing routine and this object as the context to
  // call it with. The capture comes before RestartFade, so the fade starts over with its picture
  // already taken.
  CaptureFrame(&self->shotFade, self->device, DrawSceneInto, self);
  RestartFade(&self->shotFade);
}

void SceneSaver::DrawSceneInto(void* context, IDirect3DDevice8* device) {
  static_cast<SceneSaver*>(context)->DrawScene(device);
}

// ---- Load sequence ------------------------------------------------------------------------------

int SceneSaver::LoadScene(IDirect3DDevice8* device) {
  // A quit request that arrives meanwhile ends the load at the next texture or model.
  SetLoadCancelCheck(QuitRequested);
  // Must come before the first random draw of the load. The draws share one sequence, so adding,
  // removing or reordering a RandUnit call changes the values of those after it.
  SeedRandom(SceneSeed());
  fadeTimer = 0;
  fadeTimerLimit = 2;

  MemoryArchive archive = {};
  LoadMediaResource(&archive, kSceneArchive);
  BYTE* bytes = nullptr;
  uint32_t size = 0;

  // A data file that cannot be extracted only skips its own block; the load goes on and LoadScene
  // still returns 0. The bytes are freed as soon as the loader has parsed them.
  if (Extract(&archive, "Data/Cam_Tracks.evd", &bytes, &size)) {
    LoadTracks(&tracks, bytes, size);
    free(bytes);
    PrepareTrack(&tracks, 0);
    SelectTrack(&tracks, 0, 0);
  }

  if (Extract(&archive, "Data/Road.erd", &bytes, &size)) {
    river.CreateRiverShader(device, &archive);
    river.LoadRiver(device, &archive, bytes, size);
    free(bytes);
  }

  if (Extract(&archive, "Data/Land.eld", &bytes, &size)) {
    LoadTerrain(&terrain, device, bytes, size);
    free(bytes);
    LoadTerrainTextures(&terrain, &archive);
  }

  if (Extract(&archive, "Data/grass.egr", &bytes, &size)) {
    LoadGrassPatches(&TheGrass, bytes, size);
    free(bytes);
  }
  // Runs even when the patch file is missing. It takes the terrain as input, so it has to stay
  // behind LoadTerrain.
  CreateGrass(&TheGrass, device, &archive, terrain, useMoreGrass);

  if (Extract(&archive, "Data/Billboard.ebl", &bytes, &size)) {
    LoadBillboards(&TheForest, bytes, size);
    free(bytes);
  }

  // The map borrows the same TrackSet that the director is given below; MoveCreatures moves
  // nothing while this pointer is null.
  sceneMap.tracks = &tracks;
  if (Extract(&archive, "Data/Map.emp", &bytes, &size)) {
    LoadSceneMap(&sceneMap, &archive, bytes, size);
    free(bytes);
  }

  CreateSunQuad(&sun, device);
  LoadSunFlare(&sun, &archive);
  // Assigned after LoadSunFlare, so these values stand whatever the loader leaves in the fields.
  sun.azimuth = 45;
  sun.elevation = 29;
  sun.distance = 100;
  log->LogLine("Sun Loaded.");

  if (Extract(&archive, "Data/SkyBox.esb", &bytes, &size)) {
    CreateSkyBoxGeometry(&skyBox, device);
    LoadSkyBox(&skyBox, bytes, size);
    free(bytes);
    LoadSkyBoxTextures(&skyBox, &archive);
  }
  log->LogLine("SkyBox Loaded.");

  BuildBillboardQuad(&TheForest);
  TheForest.shader = LoadVertexShader(device, archive, "shaders\\BillBoard.vsh", DeclTwoTex);
  log->LogLine("VShader Loaded.");

  SelectTrack(&tracks, tracks.track, 0);
  // The camera starts from the heading and pitch the track set holds after the selection above.
  director.heading = tracks.heading;
  director.pitch = tracks.pitch;

  CreateSpray(&spray, device, &archive);
  for (int i = 0; i < 200; ++i) {
    // Separate initialisers run from left to right, so r1 to r4 take fixed places in the random
    // sequence; as calls inside one argument list their order would be unspecified.
    float r1 = RandUnit(), r2 = RandUnit(), r3 = RandUnit(), r4 = RandUnit();
    SpawnValues v = {};
    // Only z varies, from -7 to -2: r4 = 0.5 gives 2.5 - 7 = -4.5.
    v.position = {33, 28, 5 * r4 - 7};
    v.lifetime = 33;
    v.maximumAlpha = 255 * r1;
    v.fadeStart = 29;
    v.startSize = 1.5f;
    v.endSize = 2.5f + 0.5f * r2;
    // Stored by the spray, read by nothing.
    v.unread[0] = 0.55f;
    v.unread[1] = -(0.35f * r3 + 0.3f);
    v.unread[2] = 0;
    v.unread[3] = 0;
    SpawnParticle(&spray, v);
  }

  CreateFade(&shotFade, device, devices.choice.format, devices.choice.depthFormat);
  // An alpha of 0 keeps RenderFrame from drawing the fade until something raises it. The fade must
  // be created before StartDirector below, because from then on the director holds CutShot, which
  // uses it.
  shotFade.fadeIn = false;
  shotFade.rate = 30;
  shotFade.alpha = 0;

  director.tracks = &tracks;
  director.map = &sceneMap;
  director.cut = CutShot;
  director.cutContext = this;
  // Off while the director starts, then on for good: with the flag off MoveCreatures leaves
  // objects on their tracks untouched and PlaceMapObject uses their file positions.
  sceneMap.creaturesMove = false;
  StartDirector(&director);
  sceneMap.creaturesMove = true;

  TheGrass.texture = LoadArchiveTexture(&archive, "Texture\\", "grass5.tga");
  spray.texture = LoadArchiveTexture(&archive, "Texture\\", "smoke.tga");
  for (int o = 0; o < kTreeTypes; ++o) {
    char name[32];
    // The digit is the type's index, so type 3 loads tree03.tga.
    snprintf(name, sizeof name, "tree0%i.tga", o);
    TheForest.types[o].texture = LoadArchiveTexture(&archive, "Texture\\", name);
    // A tree type without its picture still gets its buffer and is drawn untextured.
    CreateVertexBuffer(TheForest.types[o].buffer, kSceneVertex2Fvf, kTreeTypeVertices);
  }

  log->LogLine("Textures was Loaded.");
  log->LogLine("");
  // Takes the quit check out again, so that it governs this load only.
  SetLoadCancelCheck(nullptr);
  return 0;
}

// ---- Device states ------------------------------------------------------------------------------

void SceneSaver::SetDeviceStates(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  device->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
  device->SetRenderState(D3DRS_FOGEND, FloatBits(2200.0f));
  device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  // Fog is computed per pixel from depth, not per vertex. The states here only describe it;
  // whether it applies is decided by FOGENABLE, which DrawScene switches off for the sky and the
  // terrain.
  device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device->SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0A0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Stage 0 takes its alpha from the vertex or material colour and ignores the texture's alpha.
  // Draw steps that need the picture's own alpha switch this to MODULATE, and the steps after them
  // have to switch it back.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // Every alpha test of the scene compares greater-or-equal against 48 from here on.
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  }
  device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  // Renormalises normals after the world transform; without it a scaled model would be lit too
  // brightly or too darkly.
  device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  // Counts only in draws with lighting on, and its specular part shows nothing while
  // SPECULARENABLE is FALSE.
  D3DMATERIAL8 material = {};
  material.Diffuse = Colour(0.95f, 0.95f, 0.95f, 1.0f);
  material.Ambient = Colour(0.65f, 0.65f, 0.65f, 1.0f);
  material.Specular = Colour(1, 1, 1, 1);
  material.Emissive = Colour(0, 0, 0, 0);
  material.Power = 200;
  device->SetMaterial(&material);

  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Colour(0.95f, 0.95f, 0.95f, 0);
  light.Specular = Colour(0.9f, 0.9f, 0.9f, 0);
  light.Ambient = Colour(0.65f, 0.65f, 0.65f, 0);
  // For a directional light Direct3D uses the direction and the colours; position, range and
  // attenuation have no effect on it. The vector points the way the light travels, down and
  // towards negative x and z.
  light.Direction = D3DVECTOR{-0.5f, -0.75f, -0.5f};
  light.Position = D3DVECTOR{261.4f, 55.3f, 265.5f};
  light.Range = 250;
  light.Attenuation0 = 0.5f;
  light.Attenuation1 = 0.01f;
  light.Attenuation2 = 0.0001f;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);

  D3DMATRIX world;
  Matrix4 identity = MatrixIdentity();
  memcpy(&world, identity.m, sizeof world);
  device->SetTransform(D3DTS_WORLD, &world);

  // 54 by 44 degrees, near 0.05, far 300; _44 keeps the identity's 1.
  const float zn = 0.05f, zf = 300.0f;
  Matrix4 projection = MatrixIdentity();
  projection.m[0][0] = 1.0f / tanf(0.9424778f / 2);
  projection.m[1][1] = 1.0f / tanf(0.7679449f / 2);
  projection.m[2][2] = zf / (zf - zn);
  projection.m[2][3] = 1;
  // With _34 and _44 both 1, clip w is the view z plus 1. A point at z = 0.05 gets depth 0 / 1.05
  // = 0, and one at z = 300 gets 300 / 301, about 0.997.
  projection.m[3][2] = -zn * zf / (zf - zn);
  D3DMATRIX proj;
  memcpy(&proj, projection.m, sizeof proj);
  device->SetTransform(D3DTS_PROJECTION, &proj);

  for (DWORD stage = 0; stage < 4; ++stage) SetStageFilters(device, stage);
  // The loading screen that follows at start-up draws flat.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// ---- Frame update -------------------------------------------------------------------------------

int SceneSaver::FrameMove(IDirect3DDevice8* device, float elapsed) {
  HRESULT hr = device->TestCooperativeLevel();
  if (FAILED(hr)) {
    // A failure skips the whole update. D3DERR_DEVICENOTRESET is passed up with the frame clock
    // set to now, a device that is still lost yields 0, and other errors are returned as they are.
    if (hr == D3DERR_DEVICENOTRESET) {
      lastFrameTime = static_cast<float>(timeGetTime());
      return hr;
    }
    return hr == D3DERR_DEVICELOST ? 0 : hr;
  }
  // Milliseconds become scene units of 100 ms: a 20 ms frame gives dt = 0.2.
  float dt = elapsed * 0.01f;
  GateFade(&shotFade, &fadeTimer, &fadeTimerLimit, dt);
  // Runs before UpdateCamera, so the director sees this frame's creature positions and watched
  // flags. It also leaves a creature's track in the shared set, which the camera update follows.
  MoveCreatures(&sceneMap, dt);
  river.UpdateRiver(0);
  // Grows by 1 per second, since a second is 10 scene units. Subtracting the wrap value, instead
  // of resetting to 0, keeps the remainder, so the waves run on without a jump.
  ShaderTime += dt * 0.1f;
  while (ShaderTime > kShaderTimeWrap) ShaderTime -= kShaderTimeWrap;
  UpdateCamera(&director, device, dt);
  if (settings.SFX) {
    D3DXMATRIX view;
    // Has to follow UpdateCamera: the sounds are positioned from the view of this frame, read back
    // from the device.
    device->GetTransform(D3DTS_VIEW, &view);
    UpdateSceneSoundPositions(&sound, true, view);
  }
  return hr;
}

// ---- Rendering ----------------------------------------------------------------------------------

int SceneSaver::RenderFrame(IDirect3DDevice8* device) {
  device->BeginScene();
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  DrawScene(device);
  if (shotFade.alpha > 0) {
    // DrawScene ends with blending off, and the fade needs it to let the scene show through.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawFade(&shotFade, device);
  }
  // Drawn after the fade, so the overlays are not dimmed by it.
  DrawOverlays(device);
  device->EndScene();
  // The result is not examined here; a device lost at this point shows up in TestCooperativeLevel
  // at the next FrameMove.
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

void SceneSaver::DrawScene(IDirect3DDevice8* device) {
  // 1. Sky box, without depth testing so it never hides what follows. It is lit with the
  // ambient the lens flare leaves at the end of a frame, stated here because a device reset
  // clears it (the first frame after one would show a dark sky).
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Turning ZENABLE off stops depth writes as well as tests, so the depth buffer keeps its cleared
  // 1.0 for the steps that follow.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // A bit in leftOutDraws drops only the draw call. The states around it are still set, but those
  // the call itself would have left are not.
  if (!(leftOutDraws & kSkyBoxDraws)) DrawSkyBox(&skyBox, device, 0);

  // 2. Sun, additive with the blend factors left by the previous frame; its texture's alpha
  // shapes it, as the flare's stage set-up left it (a reset would leave an opaque square).
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Depth testing is still off from the sky step, so the sun leaves no depth and everything drawn
  // later can cover it.
  if (!(leftOutDraws & kSunDraws)) DrawSun(&sun, device, 1.0f);

  // 3. Billboard trees (they set their own states and the shared shader constants).
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  if (!(leftOutDraws & kTreeDraws)) DrawBillboards(&TheForest, device, ShaderTime);

  // 4. Placed models and creatures.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Undoes the sun's MODULATE, so the models' alpha comes from the diffuse colour again.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  // Stage 1 reads the second set of texture coordinates from here on, where SetDeviceStates had
  // pointed it at the first.
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 multiplies by its texture, so one still bound from an earlier step would tint a model
  // that binds only stage 0.
  device->SetTexture(1, nullptr);
  D3DMATRIX view;
  // Read from the device because DrawScene gets no camera argument; PlaceMapObject needs the
  // matrix for its view-distance test.
  device->GetTransform(D3DTS_VIEW, &view);
  Matrix4 viewMatrix;
  memcpy(viewMatrix.m, &view, sizeof viewMatrix.m);
  if (!(leftOutDraws & kModelDraws)) DrawSceneMap(&sceneMap, device, viewMatrix, ViewFrustum);

  // 5. Terrain; its blend pass adds onto the black base with source alpha, one.
  device->SetRenderState(D3DRS_AMBIENT, 0xFF191919);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  if (!(leftOutDraws & kTerrainDraws)) DrawTerrain(&terrain, device);

  // 6. River and pools.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF4B4B4B);
  // In Direct3D 8 a vertex format code passed here selects the fixed-function pipeline and so
  // replaces any vertex shader an earlier step left active.
  device->SetVertexShader(kSceneVertexFvf);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  // Lets texture coordinates through unchanged, whatever texture matrix an earlier step may have
  // set.
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (!(leftOutDraws & kRiverDraws)) river.RenderRiver(device);

  // 7. Falling water.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  if (!(leftOutDraws & kSprayDraws)) DrawSpray(&spray, device);

  // 8. Grass (it then sets its own states).
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Set again because placed models carry an alphaRef of their own. With the GREATEREQUAL test
  // from SetDeviceStates, a pixel of alpha 47 is dropped and one of 48 is kept.
  device->SetRenderState(D3DRS_ALPHAREF, 48);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  if (!(leftOutDraws & kGrassDraws)) DrawGrass(&TheGrass, device, ShaderTime, ViewFrustum);

  // 9. Lens flare, over everything.
  device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  // Has no effect on the flare, which is drawn with ZENABLE off; it leaves depth writes on for the
  // steps of the next frame.
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // The sun step sets no blend factors of its own, so changing this pair also changes how the next
  // frame's sun is blended.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  if (!(leftOutDraws & kFlareDraws)) DrawFlare(&sun, device, 1.0f);

  // 10.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
