// The llvmpipe reference: device states mapped onto legacy OpenGL fixed function.
//
// The mapping, state by state: matrices load unchanged (the device's row-vector layout is GL's
// column-major layout of the same transform), with a half-pixel shift in front for integer pixel
// centres; clip z runs from 0 to w; the scene ambient comes from the ambient state; lights are set
// under the view transform (world space) and the world transform follows them; local viewer, separate specular colour and first-vertex flat
// shading are on; a stage without texture reads a white texel. Winding is judged on the picture,
// which both show the same way up, so the device's clockwise front face is GL's CW front face.
#include "device/reference/gl_reference.h"

#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace terra::reference {

namespace {

// The result is cast without any test, so a missing entry point shows up as a null pointer that
// the caller has to check before the first call.
template <typename F>
F Proc(const char* name) {
  return reinterpret_cast<F>(eglGetProcAddress(name));
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Splits a 0xAARRGGBB word into the red, green, blue, alpha order GL takes, each scaled to 0..1.
// For 0x80FF4000 the output is 1.0, 0.251, 0.0, 0.502. `out` must have room for four floats.
void Unpack(uint32_t c, float* out) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// A factor outside the device's 1..10 falls back to GL_ONE, so the result is a valid GL factor for
// any input.
GLenum GlBlend(uint32_t f) {
  switch (f) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// Shared by the depth test and the alpha test. Both kCmpAlways and any unknown number end in the
// default branch and let everything pass.
GLenum GlCompare(uint32_t f) {
  switch (f) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Only the low four bits choose the source; higher bits are dropped. kTaCurrent becomes
// GL_PREVIOUS, the output of the stage before, which on the first texture unit GL defines as the
// primary colour.
GLenum GlSource(uint32_t arg) {
  switch (arg & 0xF) {
    case kTaDiffuse: return GL_PRIMARY_COLOR;
    case kTaTexture: return GL_TEXTURE;
    default: return GL_PREVIOUS;
  }
}

// Operations not listed here become a plain modulate without any notice. CannotDraw keeps its own
// list of accepted operations for that reason, so an operation added here has to be added to
// `known` there too.
GLenum GlCombine(uint32_t op) {
  switch (op) {
    case kTopSelectArg1: return GL_REPLACE;
    case kTopAdd: return GL_ADD;
    case kTopSubtract: return GL_SUBTRACT;
    default: return GL_MODULATE;
  }
}

}  // namespace

// Holds a shadow copy of the device state beside the GL objects. The setters write only to the
// shadow, and Apply translates all of it to GL just before a draw, so the order in which states
// are set between two draws does not matter.
struct GlReferenceImpl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, colour = 0, depth = 0;
  GLuint white = 0;
  GLuint staging = 0, stagingFbo = 0;
  int width = 0, height = 0;
  // Indexed directly by the public enumeration numbers. The highest ones named are 171 for render
  // states, 24 for stage states and 13 for samplers, so 256, 32 and 16 entries hold them; the
  // setters drop larger numbers.
  uint32_t rs[256] = {};
  uint32_t ts[kTextureStages][32] = {};
  uint32_t ss[kTextureStages][16] = {};
  // Handles as CreateTexture returns them: 0 means no texture, and handle n stands for entry n - 1
  // of glTextures.
  int textures[kTextureStages] = {};
  uint32_t fvf = kFvfMeshVertex;
  Viewport viewport;
  Matrix projection = IdentityMatrix(), view = IdentityMatrix(), world = IdentityMatrix();
  DeviceMaterial material;
  DeviceLight lights[kMaxLights];
  bool enabled[kMaxLights] = {};
  // Runs in step with textureSizes: entry i of both describes the same texture. Entries are only
  // ever appended, so a handle stays valid for the life of the object.
  std::vector<GLuint> glTextures;
  std::vector<int> textureSizes;

  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
  PFNGLBLENDEQUATIONPROC blendEquation = nullptr;
  PFNGLCLIPCONTROLPROC clipControl = nullptr;
  PFNGLPROVOKINGVERTEXPROC provokingVertex = nullptr;
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

  void Apply(bool lines);
};

// Builds the whole GL side: display, context, entry points, framebuffer, fixed settings, then the
// default device state. On failure it returns null and, if `error` is given, stores the reason.
// The context is made current on the calling thread and the other methods rely on that, so they
// must run there while it stays current.
std::unique_ptr<GlReference> GlReference::Create(int width, int height, int threads, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<GlReference> {
    if (error) *error = why;
    return nullptr;
  };
  // Mesa reads these variables while it loads its driver, so they have to be set before the first
  // EGL call. They replace values already in the environment and stay set for the whole process.
  // With `threads` at 0 or below, LP_NUM_THREADS is left as it was.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  if (threads > 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);

  // The object owns the display and context from here on, so every early return through `fail`
  // lets the destructor tear down whatever was already created.
  std::unique_ptr<GlReference> r(new GlReference);
  r->impl_ = std::make_unique<GlReferenceImpl>();
  GlReferenceImpl& g = *r->impl_;
  g.width = width;
  g.height = height;
  auto getPlatformDisplay = Proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  if (getPlatformDisplay == nullptr) return fail("eglGetPlatformDisplayEXT is missing");
  // The surfaceless platform needs no window system, so this also works on a machine without a
  // display server.
  g.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (g.display == EGL_NO_DISPLAY) return fail("no EGL surfaceless display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(g.display, &major, &minor)) return fail("eglInitialize failed on the surfaceless display");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("eglBindAPI(EGL_OPENGL_API) failed");
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // The call can succeed and still find nothing, hence the test of the count as well. The second
  // attempt drops the pbuffer demand, which is no loss because no EGL surface is ever created.
  if (!eglChooseConfig(g.display, configAttribs, &config, 1, &configs) || configs < 1) {
    const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    if (!eglChooseConfig(g.display, anyAttribs, &config, 1, &configs) || configs < 1)
      return fail("no EGL config for desktop OpenGL");
  }
  // The compatibility profile is essential: matrix stacks, glLightfv, glTexEnvi, the alpha test
  // and client-side vertex arrays do not exist in a core profile.
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                   EGL_NONE};
  g.context = eglCreateContext(g.display, config, EGL_NO_CONTEXT, contextAttribs);
  if (g.context == EGL_NO_CONTEXT) return fail("eglCreateContext (compatibility profile) failed");
  // Without a surface there is no usable default framebuffer, so nothing can be drawn until the
  // framebuffer object below is bound.
  if (!eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context))
    return fail("eglMakeCurrent without a surface failed");

  g.activeTexture = Proc<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  g.clientActiveTexture = Proc<PFNGLCLIENTACTIVETEXTUREARBPROC>("glClientActiveTexture");
  g.blendEquation = Proc<PFNGLBLENDEQUATIONPROC>("glBlendEquation");
  g.clipControl = Proc<PFNGLCLIPCONTROLPROC>("glClipControl");
  g.provokingVertex = Proc<PFNGLPROVOKINGVERTEXPROC>("glProvokingVertex");
  g.genFramebuffers = Proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
  g.bindFramebuffer = Proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  g.genRenderbuffers = Proc<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
  g.bindRenderbuffer = Proc<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
  g.renderbufferStorage = Proc<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
  g.framebufferRenderbuffer = Proc<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
  g.checkFramebufferStatus = Proc<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
  g.framebufferTexture2D = Proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
  g.blitFramebuffer = Proc<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
  if (!g.activeTexture || !g.clientActiveTexture || !g.blendEquation || !g.clipControl || !g.provokingVertex ||
      !g.genFramebuffers || !g.checkFramebufferStatus || !g.framebufferTexture2D || !g.blitFramebuffer)
    return fail("the GL context lacks a needed entry point (glClipControl, framebuffer objects, ...)");

  // This framebuffer stays bound for the life of the object. Clear, the draws and ReadPixels act
  // on the current binding without setting it, so code that binds another one must put this one
  // back, as WritePixels does.
  g.genFramebuffers(1, &g.fbo);
  g.bindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  g.genRenderbuffers(1, &g.colour);
  g.bindRenderbuffer(GL_RENDERBUFFER, g.colour);
  g.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  g.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.colour);
  g.genRenderbuffers(1, &g.depth);
  g.bindRenderbuffer(GL_RENDERBUFFER, g.depth);
  g.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  g.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (g.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail("the RGBA8 + depth24 framebuffer object is incomplete");

  // Makes GL clip z from 0 to w like the device. Under GL's default of -w to w, a vertex on the
  // near plane with z = 0 would get depth 0.5 instead of 0. The lower-left origin is GL's usual
  // one, which is why rows are flipped in Clear, Apply and ReadPixels.
  g.clipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  g.provokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Dithering would vary a colour with its pixel position and spoil a comparison of exact values.
  glDisable(GL_DITHER);
  glHint(GL_FOG_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glGenTextures(1, &g.white);
  glBindTexture(GL_TEXTURE_2D, g.white);
  const uint32_t white = 0xFFFFFFFFu;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // Needed before the first draw: until then the shadow states are all zero and the viewport has
  // no area.
  r->ResetState();
  return r;
}

// Takes the defaults from a small temporary device, so both renderers start from the same values
// without a second table to maintain. Textures already created survive and are only unbound.
// Lights are switched off but keep their stored parameters. GL itself sees nothing of this until
// the next Apply.
void GlReference::ResetState() {
  GlReferenceImpl& g = *impl_;
  DevicePtr defaults(CreateDevice({8, 8, 1}));
  // Reads every number from 0 to 255, including those without an enumerator, so the shadow copy
  // repeats whatever the device reports for them.
  for (uint32_t i = 0; i < 256; ++i) g.rs[i] = defaults->GetRenderState(static_cast<RenderState>(i));
  for (uint32_t s = 0; s < kTextureStages; ++s) {
    for (uint32_t i = 0; i < 32; ++i) g.ts[s][i] = defaults->GetTextureStageState(s, static_cast<TextureStageState>(i));
    for (uint32_t i = 0; i < 16; ++i) g.ss[s][i] = defaults->GetSamplerState(s, static_cast<SamplerState>(i));
    g.textures[s] = 0;
  }
  for (bool& e : g.enabled) e = false;
  g.fvf = kFvfMeshVertex;
  g.projection = g.view = g.world = IdentityMatrix();
  g.material = DeviceMaterial{};
  g.viewport = {0, 0, static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height), 0, 1};
}

// The context is released from the thread first, because EGL puts off destroying a context that is
// still current. Textures, renderbuffers and framebuffers belong to this unshared context and go
// with it, so they are not deleted one by one.
GlReference::~GlReference() {
  if (impl_ && impl_->display != EGL_NO_DISPLAY) {
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (impl_->context != EGL_NO_CONTEXT) eglDestroyContext(impl_->display, impl_->context);
    eglTerminate(impl_->display);
  }
}

// Lets a caller confirm which GL driver is really in use. glGetString gives null when no context
// is current, which becomes an empty string here.
std::string GlReference::Renderer() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// Clears the viewport rectangle only, as the device does. The colour and depth flags are handled
// and any other bit, such as kClearStencil, has no effect; the framebuffer has no stencil buffer.
void GlReference::Clear(uint32_t flags, uint32_t color, float z) {
  GlReferenceImpl& g = *impl_;
  const Viewport& v = g.viewport;
  glEnable(GL_SCISSOR_TEST);
  // glClear ignores the viewport, so the scissor test does the limiting. The device counts y from
  // the top and GL from the bottom: in a picture 600 high, a viewport with y = 100 and height 200
  // starts at GL row 600 - 100 - 200 = 300.
  glScissor(v.x, g.height - v.y - v.height, v.width, v.height);
  GLbitfield mask = 0;
  if (flags & kClearTarget) {
    float c[4];
    Unpack(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // glClear obeys the write masks. This matters most for depth below, where an earlier draw with
    // ZWriteEnable off would otherwise leave the old depth values standing. Apply sets the depth
    // mask again for the next draw.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    glClearDepth(z);
    glDepthMask(GL_TRUE);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(mask);
  // Switched off again because Apply never touches the scissor test, and a later draw with another
  // viewport would be cut to this rectangle.
  glDisable(GL_SCISSOR_TEST);
}

// Recorded only, like the states below. It takes effect at the next Clear or draw.
void GlReference::SetViewport(const Viewport& v) { impl_->viewport = v; }
void GlReference::SetTransform(TransformState state, const Matrix& m) {
  switch (state) {
    case TransformState::Projection: impl_->projection = m; break;
    case TransformState::View: impl_->view = m; break;
    case TransformState::World: impl_->world = m; break;
  }
}
void GlReference::SetFVF(uint32_t fvf) { impl_->fvf = fvf; }
void GlReference::SetRenderState(RenderState state, uint32_t value) {
  if (static_cast<uint32_t>(state) < 256) impl_->rs[static_cast<uint32_t>(state)] = value;
}
void GlReference::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  if (stage < kTextureStages && static_cast<uint32_t>(state) < 32) impl_->ts[stage][static_cast<uint32_t>(state)] = value;
}
// The displacement sampler, index 256, fails the range test and is ignored, as is any other
// sampler beyond the three stages.
void GlReference::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
  if (sampler < kTextureStages && static_cast<uint32_t>(state) < 16) impl_->ss[sampler][static_cast<uint32_t>(state)] = value;
}
void GlReference::SetMaterial(const DeviceMaterial& m) { impl_->material = m; }
// Stores the parameters without switching the light on; that takes LightEnable. Position and
// direction are in world space, and the view transform is applied at draw time.
void GlReference::SetLight(uint32_t index, const DeviceLight& light) {
  if (index < kMaxLights) impl_->lights[index] = light;
}
void GlReference::LightEnable(uint32_t index, bool enable) {
  if (index < kMaxLights) impl_->enabled[index] = enable;
}

// Returns a handle counted from 1, so 0 can mean no texture. `pixels` holds size * size words;
// null only reserves the storage and leaves its content undefined. GL_BGRA with bytes matches
// 0xAARRGGBB words on a little-endian machine, where blue is the first byte in memory.
int GlReference::CreateTexture(int size, const uint32_t* pixels, bool renderTarget) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  impl_->glTextures.push_back(t);
  impl_->textureSizes.push_back(size);
  return static_cast<int>(impl_->glTextures.size());
}

// Unknown handles are ignored. The size is the one given at creation, so `pixels` must hold that
// many rows and columns. The first row lands at t = 0, the same place the device's v = 0 reads, so
// nothing is flipped.
void GlReference::UpdateTexture(int texture, const uint32_t* pixels) {
  GlReferenceImpl& g = *impl_;
  if (texture < 1 || texture > static_cast<int>(g.glTextures.size())) return;
  const int size = g.textureSizes[texture - 1];
  g.activeTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.glTextures[texture - 1]);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
}

// Reads the picture back, resamples it to the texture's square size and uploads it through
// UpdateTexture. It waits for the drawing so far to finish, which makes it slow but exact.
void GlReference::CopyToTexture(int texture) {
  GlReferenceImpl& g = *impl_;
  if (texture < 1 || texture > static_cast<int>(g.glTextures.size())) return;
  // On the processor, by the device's own sampling rule: a framebuffer blit rounds the scaled
  // pixel centres its own way (and upside down), so a texture of another size would differ.
  std::vector<uint32_t> picture;
  ReadPixels(picture);
  const int size = g.textureSizes[texture - 1];
  std::vector<uint32_t> texels(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    // Picks the source row under the centre of target row y. From 600 rows to 256, row 0 takes 600
    // / 512 = 1 and row 255 takes 306600 / 512 = 598, so the result stays below the height. The
    // 64-bit product keeps large sizes from overflowing.
    const int sy = static_cast<int>((static_cast<int64_t>(2 * y + 1) * g.height) / (2 * size));
    for (int x = 0; x < size; ++x)
      texels[static_cast<size_t>(y) * size + x] =
          picture[static_cast<size_t>(sy) * g.width + static_cast<int>((static_cast<int64_t>(2 * x + 1) * g.width) / (2 * size))];
  }
  UpdateTexture(texture, texels.data());
}

// Names the first recorded state that Apply would not reproduce faithfully, or returns an empty
// string when none of its tests object. DrawPrimitiveUP does not call it, so a caller has to ask
// first, with the same arguments and after setting all states.
std::string GlReference::CannotDraw(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) const {
  const GlReferenceImpl& g = *impl_;
  auto R = [&](RenderState s) { return g.rs[static_cast<uint32_t>(s)]; };
  // The fog modes count only while fog is enabled; otherwise leftover values in them do not stop a
  // draw.
  if (R(RenderState::FogEnable)) {
    if (R(RenderState::FogTableMode) != kFogNone) return "pixel (table) fog";
    if (R(RenderState::FogVertexMode) != kFogNone && R(RenderState::FogVertexMode) != kFogLinear)
      return "exponential vertex fog";
    if (R(RenderState::RangeFogEnable)) return "range fog";
  }
  const bool lighting = R(RenderState::Lighting) != 0;
  // Apply keeps GL_COLOR_MATERIAL off and loads fixed material colours, so under lighting a vertex
  // colour would never reach the result. Without a diffuse colour in the vertex format the sources
  // have nothing to read and the draw is accepted.
  if (lighting && R(RenderState::ColorVertex) && (g.fvf & kFvfDiffuse) &&
      (R(RenderState::DiffuseMaterialSource) == kMcsColor1 || R(RenderState::AmbientMaterialSource) == kMcsColor1 ||
       R(RenderState::EmissiveMaterialSource) == kMcsColor1))
    return "a vertex colour as a material colour";
  for (int s = 0; s < kTextureStages; ++s) {
    const uint32_t* t = g.ts[s];
    const uint32_t op = t[static_cast<uint32_t>(TextureStageState::ColorOp)];
    // Stages after the first disabled one are not used, so their states are not judged. Apply
    // stops at the same place.
    if (op == kTopDisable) break;
    auto known = [](uint32_t o) {
      return o == kTopDisable || o == kTopSelectArg1 || o == kTopModulate || o == kTopAdd || o == kTopSubtract;
    };
    if (op == kTopBumpEnvMap) return "bump environment mapping";
    if (!known(op) || !known(t[static_cast<uint32_t>(TextureStageState::AlphaOp)]))
      return "a stage operation without a GL combiner here";
    const uint32_t index = t[static_cast<uint32_t>(TextureStageState::TexCoordIndex)];
    // The high half is the generation mode and the low half the coordinate set: 0x40001 means
    // sphere map with set 1. The set matters only for coordinates passed through, and there it
    // must be 0, because DrawPrimitiveUP feeds set 0 to every stage.
    const uint32_t gen = index & 0xFFFF0000u;
    if (gen == kTciCameraSpaceNormal || gen == kTciCameraSpacePosition) return "camera-space normal or position coordinates";
    if (gen == kTciPassThru && (index & 0xFFFF) != 0) return "a second coordinate set";
    const uint32_t* ss = g.ss[s];
    // Apply sets GL_REPEAT on both axes, so only wrap, number 1, is drawn alike.
    if (ss[static_cast<uint32_t>(SamplerState::AddressU)] != 1 || ss[static_cast<uint32_t>(SamplerState::AddressV)] != 1)
      return "a texture address mode other than wrap";
  }
  // With null vertices the light checks are skipped as a whole, the one for spot lights included.
  if (lighting && vertices != nullptr) {
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    const uint32_t n = count * (type == PrimitiveType::LineList ? 2 : 3);
    for (int i = 0; i < kMaxLights; ++i) {
      if (!g.enabled[i]) continue;
      const DeviceLight& l = g.lights[i];
      if (l.type == LightType::Spot) return "a spot light";
      if (l.type != LightType::Point) continue;
      // The device cuts a point light off beyond its range; GL has no range.
      for (uint32_t v = 0; v < n; ++v) {
        float p[3];
        // The position comes first in both vertex formats. Copying it out avoids assuming that
        // `vertices` and `stride` give float alignment.
        std::memcpy(p, base + static_cast<size_t>(v) * stride, 12);
        float w[3];
        // Row vector times the world matrix, with the translation in row 3. The distance is taken
        // in world space because light positions are kept there.
        for (int c = 0; c < 3; ++c)
          w[c] = p[0] * g.world.m[0][c] + p[1] * g.world.m[1][c] + p[2] * g.world.m[2][c] + g.world.m[3][c];
        const float dx = w[0] - l.position.x, dy = w[1] - l.position.y, dz = w[2] - l.position.z;
        // One vertex out of reach is enough to refuse the whole draw. With a range of 10, an
        // offset of (6, 8, 0) is exactly 10 and passes, while (6, 8, 1) is about 10.05 and does
        // not.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > l.range) return "a point light's range";
      }
    }
  }
  return {};
}

// The handle is not checked here. Apply uses it as an index into glTextures, so it must be 0 or a
// handle CreateTexture of this same object returned.
void GlReference::SetTexture(uint32_t stage, int texture) {
  if (stage < kTextureStages) impl_->textures[stage] = texture;
}

// Sends the complete recorded state to GL for each draw, so nothing left by the previous draw, an
// upload or a clear can leak in. The order of the matrix steps is fixed: projection, then view,
// then lights, then world.
void GlReferenceImpl::Apply(bool lines) {
  auto R = [&](RenderState s) { return rs[static_cast<uint32_t>(s)]; };
  glViewport(viewport.x, height - viewport.y - viewport.height, viewport.width, viewport.height);
  glDepthRange(viewport.minZ, viewport.maxZ);
  // Half a pixel right and up moves the device's integer pixel centres onto GL's.
  Matrix shift = IdentityMatrix();
  // The clip range of 2 covers the viewport width, so half a pixel is 1 / width: 0.00125 at 800.
  // The y shift is negative because clip y points up: device row j falls on GL height h - j, while
  // the centre of that row is at h - j - 0.5.
  shift.m[3][0] = 1.0f / static_cast<float>(viewport.width);
  shift.m[3][1] = -1.0f / static_cast<float>(viewport.height);
  glMatrixMode(GL_PROJECTION);
  // GL applies the matrix multiplied last to the vertex first, so the projection runs before the
  // shift. The shift is then scaled by w and stays half a pixel after the perspective division at
  // any depth.
  glLoadMatrixf(&shift.m[0][0]);
  glMultMatrixf(&projection.m[0][0]);
  // Lights are placed in world space: under the view transform, before the world transform.
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&view.m[0][0]);

  // In GL, switching the depth test off also stops depth writes, so ZWriteEnable has an effect
  // only while ZEnable is set.
  if (R(RenderState::ZEnable)) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
  glDepthFunc(GlCompare(R(RenderState::ZFunc)));
  glDepthMask(R(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, R(RenderState::FillMode) == kFillWireframe ? GL_LINE : GL_FILL);
  glShadeModel(R(RenderState::ShadeMode) == kShadeFlat ? GL_FLAT : GL_SMOOTH);
  // The cull mode names the winding to be removed. Clockwise is declared the front in both cases,
  // so kCullCcw drops the back faces and kCullCw the front faces.
  switch (R(RenderState::CullMode)) {
    case kCullCcw: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_BACK); break;
    case kCullCw: glEnable(GL_CULL_FACE); glFrontFace(GL_CW); glCullFace(GL_FRONT); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  if (R(RenderState::AlphaTestEnable)) glEnable(GL_ALPHA_TEST); else glDisable(GL_ALPHA_TEST);
  // The device compares with a byte, GL with a fraction: a reference of 128 becomes 0.502. Bits
  // above the low eight are ignored.
  glAlphaFunc(GlCompare(R(RenderState::AlphaFunc)), static_cast<float>(R(RenderState::AlphaRef) & 0xFF) / 255.0f);
  if (R(RenderState::AlphaBlendEnable)) glEnable(GL_BLEND); else glDisable(GL_BLEND);
  // GL's minimum and maximum ignore the blend factors set below; the other operations apply them
  // first.
  switch (R(RenderState::BlendOp)) {
    case kBlendOpSubtract: blendEquation(GL_FUNC_SUBTRACT); break;
    case kBlendOpRevSubtract: blendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
    case kBlendOpMin: blendEquation(GL_MIN); break;
    case kBlendOpMax: blendEquation(GL_MAX); break;
    default: blendEquation(GL_FUNC_ADD); break;
  }
  glBlendFunc(GlBlend(R(RenderState::SrcBlend)), GlBlend(R(RenderState::DestBlend)));

  const bool fog = R(RenderState::FogEnable) && R(RenderState::FogVertexMode) == kFogLinear;
  if (fog) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, FloatOf(R(RenderState::FogStart)));
    glFogf(GL_FOG_END, FloatOf(R(RenderState::FogEnd)));
    float c[4];
    Unpack(R(RenderState::FogColor), c);
    glFogfv(GL_FOG_COLOR, c);
  } else {
    glDisable(GL_FOG);
  }

  // Turning specular off is done by giving GL a black specular material, so the lights may keep
  // their specular colours.
  const bool specular = R(RenderState::SpecularEnable) != 0;
  if (R(RenderState::Lighting)) {
    glEnable(GL_LIGHTING);
    if (R(RenderState::NormalizeNormals)) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
    float amb[4];
    Unpack(R(RenderState::Ambient), amb);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, R(RenderState::LocalViewer) ? 1 : 0);
    // Adds the highlights after the texture stages. With a single colour they would be multiplied
    // by the texture and darkened.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_COLOR_MATERIAL);
    // Passes the address of `r` as an array of four floats, which relies on ColorValue keeping r,
    // g, b, a next to each other in that order.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material.ambient.r);
    const float none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material.specular.r : none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material.emissive.r);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material.power);
    for (int i = 0; i < kMaxLights; ++i) {
      const GLenum id = GL_LIGHT0 + i;
      // Has to be switched off explicitly, since an earlier draw may have left this light on in
      // GL.
      if (!enabled[i]) {
        glDisable(id);
        continue;
      }
      const DeviceLight& l = lights[i];
      glEnable(id);
      glLightfv(id, GL_DIFFUSE, &l.diffuse.r);
      glLightfv(id, GL_SPECULAR, &l.specular.r);
      glLightfv(id, GL_AMBIENT, &l.ambient.r);
      if (l.type == LightType::Directional) {
        // The device stores the way the light travels, GL wants the direction towards the light,
        // so the vector is negated: light falling along (0, -1, 0) becomes (0, 1, 0). The final 0
        // marks a direction, which the view translation does not move.
        const float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
        glLightfv(id, GL_POSITION, p);
        glLightf(id, GL_CONSTANT_ATTENUATION, 1);
        glLightf(id, GL_LINEAR_ATTENUATION, 0);
        glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
      } else {
        // The final 1 marks a real position, so GL moves it by the current modelview matrix, which
        // at this moment is the view alone.
        const float p[4] = {l.position.x, l.position.y, l.position.z, 1};
        glLightfv(id, GL_POSITION, p);
        glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
        glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
        glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
      }
      // A cutoff of 180 means no cone: the light shines in all directions.
      glLightf(id, GL_SPOT_CUTOFF, 180);
    }
  } else {
    glDisable(GL_LIGHTING);
  }
  // Comes after the lights on purpose. GL transforms a light position when it is set, so with the
  // world matrix already loaded the lights would move along with each object.
  glMultMatrixf(&world.m[0][0]);

  // Once a stage is disabled all later ones are too, whatever their own states say, so textures
  // enabled by an earlier draw are switched off here.
  bool active = true;
  for (int s = 0; s < kTextureStages; ++s) {
    // Selects the unit that all texture calls in this pass of the loop act on.
    activeTexture(GL_TEXTURE0 + s);
    const uint32_t* t = ts[s];
    const uint32_t op = t[static_cast<uint32_t>(TextureStageState::ColorOp)];
    if (!active || op == kTopDisable) {
      active = false;
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      continue;
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures[s] > 0 ? glTextures[textures[s] - 1] : white);
    // The white texel keeps the settings it was created with. For real textures, GL stores filters
    // in the texture object while the device keeps them per sampler, so they are copied over at
    // each draw.
    if (textures[s] > 0) {
      auto filter = [](uint32_t f) { return f == kFilterLinear || f == kFilterAnisotropic ? GL_LINEAR : GL_NEAREST; };
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter(ss[s][static_cast<uint32_t>(SamplerState::MagFilter)]));
      // Only filters without mip levels are chosen. GL's default minification filter needs a full
      // chain, and with just level 0 uploaded the texture would count as incomplete and not be
      // sampled.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter(ss[s][static_cast<uint32_t>(SamplerState::MinFilter)]));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GlCombine(op));
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GlSource(t[static_cast<uint32_t>(TextureStageState::ColorArg1)]));
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GlSource(t[static_cast<uint32_t>(TextureStageState::ColorArg2)]));
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    const uint32_t aop = t[static_cast<uint32_t>(TextureStageState::AlphaOp)];
    // A disabled alpha operation passes on the alpha of the stage before, while the colour
    // operation of this stage still runs.
    if (aop == kTopDisable) {
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    } else {
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GlCombine(aop));
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GlSource(t[static_cast<uint32_t>(TextureStageState::AlphaArg1)]));
      glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GlSource(t[static_cast<uint32_t>(TextureStageState::AlphaArg2)]));
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    const uint32_t gen = t[static_cast<uint32_t>(TextureStageState::TexCoordIndex)] & 0xFFFF0000u;
    // GL computes these coordinates from the eye-space position and normal and ignores the ones in
    // the vertex, so the world and view transforms and the vertex normals affect the picture.
    if (gen == kTciSphereMap || gen == kTciCameraSpaceReflectionVector) {
      const GLint mode = gen == kTciSphereMap ? GL_SPHERE_MAP : GL_REFLECTION_MAP;
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    } else {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);  // the world transform stays on it for the draw
  }
  (void)lines;
}

// Applies the recorded state, points GL at the caller's vertices and draws. The arrays are read
// from the caller's memory during glDrawArrays, so `vertices` need not outlive the call.
void GlReference::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
  GlReferenceImpl& g = *impl_;
  g.Apply(type == PrimitiveType::LineList);
  const uint8_t* base = static_cast<const uint8_t*>(vertices);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, stride, base);
  // Running byte offset of the next field. Absent fields take no room: with the 0x152 format the
  // normal is at 12, the colour at 24 and the coordinates at 28, while without a normal the colour
  // would start at 12.
  int off = 12;
  if (g.fvf & kFvfNormal) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, base + off);
    off += 12;
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0, 0, 0);  // a vertex without a normal lights with ambient and emissive only
  }
  if (g.fvf & kFvfDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    // GL_BGRA in place of a component count makes GL read the bytes as blue, green, red, alpha,
    // which is how a 0xAARRGGBB word lies in little-endian memory.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + off);
    off += 4;
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  // These four bits of the format hold the number of coordinate sets: 0x152 gives 0x100, one set,
  // while the bare line format 0x002 gives none.
  const bool tex = (g.fvf & 0xF00) >= kFvfTex1;
  for (int s = 0; s < kTextureStages; ++s) {
    // Coordinate arrays have their own unit selector, separate from the activeTexture used in
    // Apply.
    g.clientActiveTexture(GL_TEXTURE0 + s);
    if (tex) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, stride, base + off);  // every stage reads coordinate set 0
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  if (type == PrimitiveType::LineList)
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(count * 2));
  else
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 3));
}

// Returns the picture top row first, the order the device uses, and resizes `out` to fit.
// glReadPixels returns after the pending drawing is done, so the result includes every draw so
// far.
void GlReference::ReadPixels(std::vector<uint32_t>& out) {
  GlReferenceImpl& g = *impl_;
  std::vector<uint32_t> raw(static_cast<size_t>(g.width) * g.height);
  glReadPixels(0, 0, g.width, g.height, GL_BGRA, GL_UNSIGNED_BYTE, raw.data());
  out.resize(raw.size());
  // GL delivers the bottom row first, so the rows are copied in reverse: with a height of 600,
  // output row 0 comes from raw row 599.
  for (int y = 0; y < g.height; ++y)
    std::memcpy(&out[static_cast<size_t>(y) * g.width], &raw[static_cast<size_t>(g.height - 1 - y) * g.width],
                static_cast<size_t>(g.width) * 4);
}

// Replaces the whole colour picture with width * height words, top row first. Depth values stay as
// they are.
void GlReference::WritePixels(const uint32_t* pixels) {
  GlReferenceImpl& g = *impl_;
  // Through a texture drawn by a framebuffer blit: no fragment state of the frame applies.
  if (g.staging == 0) {
    // The staging texture and its framebuffer are made on the first call and kept for later ones;
    // both have the picture's size.
    glGenTextures(1, &g.staging);
    glBindTexture(GL_TEXTURE_2D, g.staging);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    g.genFramebuffers(1, &g.stagingFbo);
    g.bindFramebuffer(GL_READ_FRAMEBUFFER, g.stagingFbo);
    g.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.staging, 0);
  }
  g.activeTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.staging);
  // Top row first into a bottom-up framebuffer: the blit turns it over.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, g.width, g.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  g.bindFramebuffer(GL_READ_FRAMEBUFFER, g.stagingFbo);
  g.bindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A blit skips most fragment operations but still obeys the scissor test.
  glDisable(GL_SCISSOR_TEST);
  // The target's y range is given from height down to 0, so uploaded row 0 ends up in the topmost
  // GL row. Source and target have the same size, so nearest sampling copies each pixel exactly.
  g.blitFramebuffer(0, 0, g.width, g.height, 0, g.height, g.width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Binds the drawing framebuffer for reading and drawing alike; otherwise the next ReadPixels
  // would read the staging picture.
  g.bindFramebuffer(GL_FRAMEBUFFER, g.fbo);
}

// Blocks until GL has carried out everything issued so far. Draw calls may return earlier than
// that, so a time measured without this could leave out part of the work.
void GlReference::Finish() { glFinish(); }

}  // namespace terra::reference
