// Layer overhead of the Direct3D 8 stand-in: two frames drawn through IDirect3DDevice8 and the
// same GL work issued directly by a minimal GL program in the same run, both headless at
// 800x600. A draw-call-heavy frame (500 draws of 100 triangles, blending and texture switched
// between draws) and a fill-bound frame (10 full-screen blended textured quads). Prints, over
// paired runs (argument: how many, default 9), milliseconds per frame and the throughput ratio
// by wall clock and by processor time, each as median, smallest and largest.
#include <d3d8.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Draws the same vertices and textures through a bare OpenGL context and through a Direct3D 8
// device, and compares the time per frame. Both sides build their own context, buffers and
// textures from shared vertex lists, draw one untimed frame, then time a fixed number of frames
// that each end in glFinish. Setup and teardown stay outside the timing. A negative time marks a
// side that couldn't start, and main then stops. The two frame routines mirror each other call for
// call, so a change to the scene or state on one side must be made on the other as well.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kDraws = 500, kTrianglesPerDraw = 100, kFillQuads = 10;
constexpr int kFrames = 20, kPairs = 9;

// The layout is relied on in three places: the attribute offsets in Create (0, 16 and 20), the
// vertex format flags in TimeDevice, and the 28-byte stride. Reordering fields means changing all
// of them.
struct Vertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};

// Small triangles scattered over the screen, and full-screen quads as triangle lists.
std::vector<Vertex> DrawHeavyVertices() {
  std::vector<Vertex> v;
  // A fixed seed gives both sides and every run the same triangles.
  srand(7);
  for (int i = 0; i < kDraws * kTrianglesPerDraw; ++i) {
    // The modulus leaves 12 pixels of room, so a corner at most 787 across plus 10 is still on the
    // 800-pixel screen.
    const float x = static_cast<float>(rand() % (kWidth - 12)), y = static_cast<float>(rand() % (kHeight - 12));
    v.push_back({x, y, 0.5f, 1.f, 0x80FFC080, 0.f, 0.f});
    v.push_back({x + 10, y, 0.5f, 1.f, 0x80FFC080, 1.f, 0.f});
    v.push_back({x, y + 10, 0.5f, 1.f, 0x80FFC080, 0.f, 1.f});
  }
  return v;
}

std::vector<Vertex> FillVertices() {
  const float w = kWidth, h = kHeight;
  std::vector<Vertex> v;
  for (int i = 0; i < kFillQuads; ++i) {
    // Direct3D 8 puts pixel centres at whole coordinates, so a quad from -0.5 to 799.5 covers the
    // 800 columns exactly.
    const Vertex a{-0.5f, -0.5f, 0.5f, 1.f, 0x40FFFFFF, 0, 0}, b{w - 0.5f, -0.5f, 0.5f, 1.f, 0x40FFFFFF, 1, 0},
        c{-0.5f, h - 0.5f, 0.5f, 1.f, 0x40FFFFFF, 0, 1}, d{w - 0.5f, h - 0.5f, 0.5f, 1.f, 0x40FFFFFF, 1, 1};
    v.insert(v.end(), {a, b, c, b, d, c});
  }
  return v;
}

// Squares are 8 texels wide. Texel (0,0) gives an even sum and takes b; (8,0) gives 1 and takes a.
std::vector<DWORD> Checker(int size, DWORD a, DWORD b) {
  std::vector<DWORD> t(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t[y * size + x] = ((x / 8 + y / 8) & 1) ? a : b;
  return t;
}

// Wall-clock time, and the processor time of the whole process (the rasteriser's threads
// included), which load from elsewhere on the machine disturbs far less.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Constructing one starts the measurement, as both members read their clocks on initialisation.
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = ProcessCpuSeconds();
};

struct FrameTime {
  // The negative default is the failure mark that main tests for; a real measurement isn't below
  // zero.
  double wall = -1, cpu = -1;  // seconds per frame
};

FrameTime PerFrame(const Clock& start, int frames) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count();
  return {wall / frames, (ProcessCpuSeconds() - start.cpu) / frames};
}

// ---- The direct GL program --------------------------------------------------------------------

struct DirectGl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // fbo is the drawing target with colour and depth. presentFbo has colour only and plays the part
  // of the window.
  GLuint fbo = 0, color = 0, depth = 0, presentFbo = 0, presentColor = 0;
  GLuint program = 0, vao = 0, heavyBuffer = 0, fillBuffer = 0, textures[2] = {};
  GLint viewportLocation = -1;

  // Returns false if there is no display or context. On success the context stays current on this
  // thread, which Frame and Destroy depend on.
  bool Create(const std::vector<Vertex>& heavy, const std::vector<Vertex>& fill) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    // Must come before eglCreateContext, since EGL otherwise creates OpenGL ES contexts.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is needed because no EGL surface is made; drawing goes to framebuffer objects.
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return false;
    auto target = [](GLuint* fb, GLuint* tex, GLuint* rb) {
      glCreateFramebuffers(1, fb);
      glCreateTextures(GL_TEXTURE_2D, 1, tex);
      glTextureStorage2D(*tex, 1, GL_RGB8, kWidth, kHeight);
      glNamedFramebufferTexture(*fb, GL_COLOR_ATTACHMENT0, *tex, 0);
      if (rb) {
        glCreateRenderbuffers(1, rb);
        glNamedRenderbufferStorage(*rb, GL_DEPTH24_STENCIL8, kWidth, kHeight);
        glNamedFramebufferRenderbuffer(*fb, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *rb);
      }
    };
    target(&fbo, &color, &depth);
    target(&presentFbo, &presentColor, nullptr);
    // Maps pixel positions to clip space using vp as x, y, width and height: x = 400 of 800 gives
    // 0, and y = 0 gives 1, the top edge.
    const char* vs =
        "#version 450 core\n"
        "layout(location = 0) in vec4 p; layout(location = 5) in vec4 c; layout(location = 7) in vec2 t;\n"
        "uniform vec4 vp; out vec4 color; out vec2 uv;\n"
        "void main() { gl_Position = vec4((p.x - vp.x) / vp.z * 2.0 - 1.0, 1.0 - (p.y - vp.y) / vp.w * 2.0, p.z, 1.0);\n"
        "  color = c; uv = t; }\n";
    const char* fs =
        "#version 450 core\n"
        "uniform sampler2D tex; in vec4 color; in vec2 uv; out vec4 o;\n"
        "void main() { o = texture(tex, uv) * color; }\n";
    program = glCreateProgram();
    for (auto [stage, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
      GLuint s = glCreateShader(stage);
      glShaderSource(s, 1, &text, nullptr);
      glCompileShader(s);
      glAttachShader(program, s);
      // An attached shader is only marked for deletion here and lives until the program lets it
      // go.
      glDeleteShader(s);
    }
    glLinkProgram(program);
    viewportLocation = glGetUniformLocation(program, "vp");
    // The upper-left origin puts screen row 0 in row 0 of the target, and the zero-to-one range
    // takes the vertex depth of 0.5 unchanged.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glCreateVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glVertexArrayAttribFormat(vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
    // GL_BGRA reads the bytes of a little-endian 0xAARRGGBB colour in the right order; GL requires
    // it to be normalised.
    glVertexArrayAttribFormat(vao, 5, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
    glVertexArrayAttribFormat(vao, 7, 2, GL_FLOAT, GL_FALSE, 20);
    // All three attributes read from binding 0, so Frame switches geometry with one call.
    for (GLuint a : {0u, 5u, 7u}) {
      glVertexArrayAttribBinding(vao, a, 0);
      glEnableVertexArrayAttrib(vao, a);
    }
    auto buffer = [](GLuint* b, const std::vector<Vertex>& v) {
      glCreateBuffers(1, b);
      glNamedBufferData(*b, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    };
    buffer(&heavyBuffer, heavy);
    buffer(&fillBuffer, fill);
    glCreateTextures(GL_TEXTURE_2D, 2, textures);
    for (int i = 0; i < 2; ++i) {
      const std::vector<DWORD> texels = Checker(256, i ? 0xFF80FF80 : 0xFFFF8080, 0x80FFFFFF);
      glTextureStorage2D(textures[i], 1, GL_RGBA8, 256, 256);
      glTextureSubImage2D(textures[i], 0, 0, 0, 256, 256, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
      glTextureParameteri(textures[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTextureParameteri(textures[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glUseProgram(program);
    glProgramUniform4f(program, viewportLocation, 0, 0, kWidth, kHeight);
    return true;
  }

  void Frame(bool heavy) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kWidth, kHeight);
    // Blue 0.25 is about the 0x40 the device clears to. Depth is cleared to match the device's
    // clear, though nothing here tests it.
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (heavy) {
      glVertexArrayVertexBuffer(vao, 0, heavyBuffer, 0, sizeof(Vertex));
      for (int i = 0; i < kDraws; ++i) {
        // Odd draws blend with texture 1 and even draws don't blend and use texture 0, so both
        // states change on every draw.
        if (i & 1) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        glBindTextureUnit(0, textures[i & 1]);
        // Counted in vertices, 300 per draw, so draw 2 starts at vertex 600.
        glDrawArrays(GL_TRIANGLES, i * kTrianglesPerDraw * 3, kTrianglesPerDraw * 3);
      }
    } else {
      glEnable(GL_BLEND);
      glBindTextureUnit(0, textures[0]);
      glVertexArrayVertexBuffer(vao, 0, fillBuffer, 0, sizeof(Vertex));
      glDrawArrays(GL_TRIANGLES, 0, kFillQuads * 6);
    }
    // Presenting: one copy of the frame, as a window swap would need.
    glBlitNamedFramebuffer(fbo, presentFbo, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    // Waits for the drawing to finish, so the time covers rendering and not just queuing commands.
    glFinish();
  }

  void Destroy() {
    // The context is released from the thread first, because EGL puts off destroying one that is
    // still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }
};

FrameTime TimeDirect(bool heavy, const std::vector<Vertex>& heavyVertices, const std::vector<Vertex>& fill) {
  DirectGl gl;
  // A new context each time, so no GL state carries over from an earlier measurement.
  if (!gl.Create(heavyVertices, fill)) return {};
  gl.Frame(heavy);  // warm-up: shader compilation, first uploads
  const Clock start;
  for (int f = 0; f < kFrames; ++f) gl.Frame(heavy);
  const FrameTime time = PerFrame(start, kFrames);
  gl.Destroy();
  return time;
}

// ---- The same through Direct3D 8 --------------------------------------------------------------

FrameTime TimeDevice(bool heavy, const std::vector<Vertex>& heavyVertices, const std::vector<Vertex>& fill) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // Gives the device the same 24-bit depth and 8-bit stencil buffer that Create attaches.
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice8* device = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
    return {};
  const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  auto buffer = [&](const std::vector<Vertex>& v) {
    IDirect3DVertexBuffer8* vb = nullptr;
    device->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, fvf,
                               D3DPOOL_MANAGED, &vb);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    memcpy(data, v.data(), v.size() * sizeof(Vertex));
    vb->Unlock();
    return vb;
  };
  IDirect3DVertexBuffer8* heavyBuffer = buffer(heavyVertices);
  IDirect3DVertexBuffer8* fillBuffer = buffer(fill);
  IDirect3DTexture8* textures[2] = {};
  for (int i = 0; i < 2; ++i) {
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i]);
    D3DLOCKED_RECT lr;
    textures[i]->LockRect(0, &lr, nullptr, 0);
    const std::vector<DWORD> texels = Checker(256, i ? 0xFF80FF80 : 0xFFFF8080, 0x80FFFFFF);
    // Copied row by row, because the locked pitch may be larger than the 1024 bytes of a row.
    for (int y = 0; y < 256; ++y) memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &texels[y * 256], 256 * 4);
    textures[i]->UnlockRect(0);
  }
  // An automatic depth buffer turns depth testing on by default, and back faces are culled by
  // default; both are off to match the GL side.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  // Stage 0 multiplies colour by default but not alpha, so this is needed to match the product in
  // the fragment shader.
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // In Direct3D 8 this call also takes a plain vertex format, which selects fixed-function
  // processing.
  device->SetVertexShader(fvf);
  auto frame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.f, 0);
    device->BeginScene();
    if (heavy) {
      device->SetStreamSource(0, heavyBuffer, sizeof(Vertex));
      for (int i = 0; i < kDraws; ++i) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
        device->SetTexture(0, textures[i & 1]);
        // The start is in vertices but the count is in triangles, unlike glDrawArrays, which takes
        // 300 for the same draw.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, i * kTrianglesPerDraw * 3, kTrianglesPerDraw);
      }
    } else {
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetTexture(0, textures[0]);
      device->SetStreamSource(0, fillBuffer, sizeof(Vertex));
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kFillQuads * 2);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    glFinish();  // the device's context is current on this thread: wait for the frame
  };
  frame();
  const Clock start;
  for (int f = 0; f < kFrames; ++f) frame();
  const FrameTime time = PerFrame(start, kFrames);
  // Unbinds the resources before their release, so the device holds none of them when it is
  // released in turn.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  for (IDirect3DTexture8* t : textures) t->Release();
  heavyBuffer->Release();
  fillBuffer->Release();
  device->Release();
  d3d->Release();
  return time;
}

// Sorts its own copy. Nine values give the fifth; an even count gives the upper of the middle two.
// The list must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintSpread(const char* what, const std::vector<double>& values) {
  printf("  %-34s median %7.3f  (min %7.3f, max %7.3f)\n", what, Median(values),
         *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()));
}

}  // namespace

// Each pair times the direct program and the device back to back, alternating which goes first,
// so that load from elsewhere falls on both; the ratio of each pair is one sample.
int main(int argc, char** argv) {
  // Zero, a negative number or text that isn't a number becomes one pair, so the medians have a
  // sample.
  const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : kPairs;
  const std::vector<Vertex> heavy = DrawHeavyVertices(), fill = FillVertices();
  const char* threads = getenv("LP_NUM_THREADS");
  printf("d3d8 layer overhead, %dx%d headless, LP_NUM_THREADS=%s, %d paired runs of %d frames\n", kWidth, kHeight,
         threads ? threads : "(unset)", pairs, kFrames);
  printf("throughput ratio = direct GL time / Direct3D 8 time (1 = no cost)\n");
  for (bool isHeavy : {true, false}) {
    std::vector<double> directMs, deviceMs, wallRatio, cpuRatio;
    for (int r = 0; r < pairs; ++r) {
      FrameTime direct, layered;
      if (r & 1) {
        layered = TimeDevice(isHeavy, heavy, fill);
        direct = TimeDirect(isHeavy, heavy, fill);
      } else {
        direct = TimeDirect(isHeavy, heavy, fill);
        layered = TimeDevice(isHeavy, heavy, fill);
      }
      if (direct.wall < 0 || layered.wall < 0) {
        printf("no GL context\n");
        return 1;
      }
      directMs.push_back(direct.wall * 1e3), deviceMs.push_back(layered.wall * 1e3);
      // A ratio is taken within each pair: 8 ms direct against 10 ms layered gives 0.8. The median
      // of these needn't equal the ratio of the two medians.
      wallRatio.push_back(direct.wall / layered.wall), cpuRatio.push_back(direct.cpu / layered.cpu);
    }
    printf("%s\n", isHeavy ? "draw-heavy (500 draws x 100 triangles):" : "fill-bound (10 blended full-screen quads):");
    PrintSpread("direct GL ms/frame", directMs);
    PrintSpread("Direct3D 8 ms/frame", deviceMs);
    PrintSpread("throughput ratio, wall clock", wallRatio);
    PrintSpread("throughput ratio, processor time", cpuRatio);
  }
  return 0;
}
