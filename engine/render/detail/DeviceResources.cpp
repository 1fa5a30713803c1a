// The GPU objects resources hold by handle: textures and render targets.
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Device.h"

#include <algorithm>

namespace engine::detail {

namespace {
/// Anisotropic filtering of mipmapped textures, at most this many samples (where offered).
constexpr float kMaxAnisotropy = 8.0f;
/// Texture unit kept free for uploads, so that bound material textures stay as they are.
constexpr int kUploadUnit = 15;

// Hands out a 1-based id for a slot the caller then fills. With nothing freed the vector grows and
// its new size is the id, so the first object gets id 1 at index 0. Otherwise the id freed last
// goes out first: after freeing 3 and then 5, the next call returns 5. Growing can move the
// elements, so no reference into the vector may be held across a call.
template <typename Slot>
std::uint32_t takeSlot(std::vector<Slot>& slots, std::vector<std::uint32_t>& free) {
    if (free.empty()) {
        slots.emplace_back();
        return static_cast<std::uint32_t>(slots.size());
    }
    const std::uint32_t id = free.back();
    free.pop_back();
    return id;
}
} // namespace

// GL never names an object 0, so a slot holding 0 is free.
bool Device::owns(TextureHandle handle) const {
    // The order of tests matters. The generation is compared before the slot, because an id made
    // under another device may well be in range here and name an unrelated object. The range test
    // comes before indexing with id - 1.
    return handle && handle.generation == generation() && handle.id <= m_textureNames.size() &&
           m_textureNames[handle.id - 1] != 0;
}
// The framebuffer name marks a target slot as live, since each function that makes a target
// generates one, whatever its attachments.
bool Device::owns(RenderTargetHandle handle) const {
    return handle && handle.generation == generation() && handle.id <= m_targets.size() &&
           m_targets[handle.id - 1].framebuffer != 0;
}

GLuint Device::textureName(TextureHandle texture) const {
    return owns(texture) ? m_textureNames[texture.id - 1] : 0;
}
GLuint Device::framebufferName(RenderTargetHandle target) const {
    return owns(target) ? m_targets[target.id - 1].framebuffer : 0;
}
// Also 0 for an owned target that is not a shadow target, because only createShadowTarget fills
// this field.
GLuint Device::depthTextureName(RenderTargetHandle target) const {
    return owns(target) ? m_targets[target.id - 1].depthTexture : 0;
}
// Multisampled and shadow targets have no colour texture, so for them this is an empty handle even
// when the target is owned.
TextureHandle Device::targetTexture(RenderTargetHandle target) const {
    return owns(target) ? m_targets[target.id - 1].colour : TextureHandle{};
}

TextureHandle Device::createTexture() {
    if (isNull()) return {};
    GLuint t = 0;
    glGenTextures(1, &t);
    const std::uint32_t id = takeSlot(m_textureNames, m_freeTextures);
    m_textureNames[id - 1] = t;
    return {id, generation()};
}

void Device::uploadTexture(TextureHandle texture, const Image& image, bool mipmaps) {
    if (!owns(texture)) return;
    // The bind has to come first: the GL calls below act on whatever is bound to the active unit.
    bindTexture(kUploadUnit, GL_TEXTURE_2D, textureName(texture));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    // The smaller levels are computed from level 0, so this must follow the upload and be repeated
    // after each new one.
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
}

void Device::setSampling(TextureHandle texture, TextureWrapMode wrap, FilterMode filter, bool mipmapped) {
    if (!owns(texture)) return;
    bindTexture(kUploadUnit, GL_TEXTURE_2D, textureName(texture));
    // Any mode other than Repeat clamps to the edge.
    const GLint wrapMode = wrap == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    // Both conditions are needed. A mipmap filter on a texture without its smaller levels makes it
    // incomplete in GL, and it would not sample properly, so Trilinear without mipmaps falls back
    // to plain linear.
    const bool mips = filter == FilterMode::Trilinear && mipmapped;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    filter == FilterMode::Point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    // Magnification reads level 0 only, and GL accepts no mipmap filter here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
    // Floors seen at a grazing angle stay sharp without shimmering where the device filters anisotropically.
    if (mips) {
        // The lower of the two limits wins: a device offering 16 gets 8, one offering 4 gets 4. At
        // 1 the call is skipped, since the parameter exists only with the extension.
        const float anisotropy = std::min(m_maxAnisotropy, kMaxAnisotropy);
        if (anisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, anisotropy);
    }
}

void Device::destroyTexture(TextureHandle texture) {
    if (!owns(texture)) return;
    GLuint& name = m_textureNames[texture.id - 1];
    glDeleteTextures(1, &name);
    // Zeroing the slot makes owns() false for this handle, so destroying it a second time does
    // nothing and cannot put the id on the free list twice.
    name = 0;
    m_freeTextures.push_back(texture.id);
    // GL reuses names: cached bindings of this one would skip binding the next texture given it.
    invalidateState();
}

RenderTargetHandle Device::createTarget(int width, int height, int depthBits, TextureWrapMode wrap,
                                        FilterMode filter, const std::string& label) {
    if (isNull()) return {};
    // May be made in the middle of a pass (a material shows a texture not drawn into yet): put the pass's
    // target back afterwards.
    const GLuint previous = m_framebuffer;
    const TextureHandle colour = createTexture();
    bindTexture(kUploadUnit, GL_TEXTURE_2D, textureName(colour));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 is allocated, hence no mipmaps: a Trilinear request samples linearly here.
    setSampling(colour, wrap, filter, false);
    Target target;
    target.colour = colour;
    target.width = width;
    target.height = height;
    glGenFramebuffers(1, &target.framebuffer);
    bindFramebuffer(target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureName(colour), 0);
    if (depthBits > 0) {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        // Any positive depth other than 16 gets 24 bits, so a request for 32 also yields 24.
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    }
    // An incomplete framebuffer is only logged. The target is still stored and its handle
    // returned, so the caller destroys it as usual.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::error(label + ": framebuffer incomplete");
    }
    // A new target starts cleared, not with whatever the driver left in the memory.
    glClearColor(0, 0, 0, 0);
    // glClear obeys the write masks: after a pass with depth writes off, the depth would stay
    // uncleared. The default state turns both writes on. Unlike the framebuffer, the earlier
    // raster state is not put back, so the caller sets its own before drawing on.
    setState({});
    glClear(GL_COLOR_BUFFER_BIT | (depthBits > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    // The value -1 means the binding was unknown on entry, so there is nothing to restore. The
    // cache is marked unknown again and the next bindFramebuffer really binds.
    if (previous == static_cast<GLuint>(-1))
        forgetFramebuffer();
    else
        bindFramebuffer(previous);
    checkGl("RenderTexture::create");
    ++m_frame.targetsMade;
    const std::uint32_t id = takeSlot(m_targets, m_freeTargets);
    m_targets[id - 1] = target;
    return {id, generation()};
}

RenderTargetHandle Device::createMultisampleTarget(int width, int height, int samples, bool alpha,
                                                   bool& complete) {
    // Set before the null check, so the null device reports success along with an empty handle.
    complete = true;
    if (isNull()) return {};
    Target target;
    target.width = width;
    target.height = height;
    glGenRenderbuffers(1, &target.colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.colourBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, alpha ? GL_RGBA8 : GL_RGB8, width, height);
    glGenRenderbuffers(1, &target.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
    // Depth uses the same sample count as colour, because GL requires the attachments of a
    // framebuffer to match.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &target.framebuffer);
    bindFramebuffer(target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    checkGl("SceneRenderer::ensureMultisample");
    ++m_frame.targetsMade;
    const std::uint32_t id = takeSlot(m_targets, m_freeTargets);
    m_targets[id - 1] = target;
    return {id, generation()};
}

RenderTargetHandle Device::createShadowTarget(int size, bool& ok) {
    // The null device leaves this false, the opposite of `complete` in createMultisampleTarget.
    ok = false;
    if (isNull()) return {};
    Target target;
    target.width = size;
    target.height = size;
    glGenTextures(1, &target.depthTexture);
    bindTexture(kUploadUnit, GL_TEXTURE_2D, target.depthTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A look-up yields 1 where the reference depth is at most the stored one. With 0.5 stored, a
    // reference of 0.4 passes and 0.6 fails.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // Each look-up compares four texels and blends them: even a hard shadow's edge is a ramp one texel wide
    // rather than a stair.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &target.framebuffer);
    bindFramebuffer(target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.depthTexture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour are both switched off. These
    // settings belong to this framebuffer alone and leave other targets as they are.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    ok = checkGl("ShadowMaps::ensureShadowTarget");
    ++m_frame.targetsMade;
    const std::uint32_t id = takeSlot(m_targets, m_freeTargets);
    m_targets[id - 1] = target;
    return {id, generation()};
}

void Device::destroyTarget(RenderTargetHandle handle) {
    if (!owns(handle)) return;
    Target& target = m_targets[handle.id - 1];
    const TextureHandle colour = target.colour;
    // Frees the colour texture inline, as destroyTexture would, leaving a single invalidateState
    // at the end for the whole target.
    if (owns(colour)) {
        GLuint& name = m_textureNames[colour.id - 1];
        glDeleteTextures(1, &name);
        name = 0;
        m_freeTextures.push_back(colour.id);
    }
    if (target.depthTexture) glDeleteTextures(1, &target.depthTexture);
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    // A colour renderbuffer exists only on multisampled targets, which always have a depth one
    // too, so both go together. Otherwise depth is deleted alone if it was asked for.
    if (target.colourBuffer) {
        const GLuint buffers[2] = {target.colourBuffer, target.depth};
        glDeleteRenderbuffers(2, buffers);
    } else if (target.depth) {
        glDeleteRenderbuffers(1, &target.depth);
    }
    // Resets the framebuffer name to 0, which marks the slot free. It must come after the
    // deletions, which read the names from it.
    target = {};
    m_freeTargets.push_back(handle.id);
    invalidateState();
}

void Device::copyTarget(RenderTargetHandle source, RenderTargetHandle destination) {
    if (!owns(source) || !owns(destination)) return;
    const Target& from = m_targets[source.id - 1];
    const Target& to = m_targets[destination.id - 1];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
    // Equal sizes copy pixel for pixel. Different ones, such as 512 x 256 into 256 x 128, are
    // blended linearly.
    const bool same = from.width == to.width && from.height == to.height;
    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    // The two binds went round the cache, and the destination is still bound for drawing. A caller
    // in the middle of a pass must bind its own target again.
    forgetFramebuffer();
    ++m_frame.textureCopies;
}

void Device::resolveTarget(RenderTargetHandle source, GLuint into, int x, int y, int width, int height) {
    if (!owns(source)) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_targets[source.id - 1].framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
    // The blit takes corners, not sizes: x = 10 with width 100 covers 10 to 110. Only colour is
    // resolved; depth stays in the multisampled target.
    glBlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Forgetting comes first: if the cache already held `into`, bindFramebuffer would skip the
    // call and leave the source bound for reading.
    forgetFramebuffer();
    bindFramebuffer(into);
}

// The source must be single-sampled, as GL refuses to read pixels from a multisampled framebuffer.
// Resolve such a target first.
Image Device::readPixels(RenderTargetHandle source, int x, int y, int width, int height) {
    if (!owns(source)) return {};
    return readFramebuffer(m_targets[source.id - 1].framebuffer, x, y, width, height);
}

Image Device::readScreenPixels(int x, int y, int width, int height) {
    if (isNull()) return {};
    return readFramebuffer(screenFramebuffer(), x, y, width, height);
}

Image Device::readFramebuffer(GLuint framebuffer, int x, int y, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    Image image(width, height);
    // The rectangle's origin is at the bottom left, as GL counts, so the first row of the image is
    // the lowest one. Four bytes per pixel keep rows on GL's default 4-byte alignment without
    // padding: a width of 3 gives 12 bytes.
    glReadPixels(x, y, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    forgetFramebuffer();
    checkGl("Graphics::readPixels");
    return image;
}

} // namespace engine::detail
