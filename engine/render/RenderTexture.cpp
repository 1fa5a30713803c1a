#include "engine/render/RenderTexture.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/render/detail/Device.h"

#include <algorithm>
#include <string>
#include <utility>

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_depth(depthBits) {
    GW_ASSERT(depthBits == 0 || depthBits == 16 || depthBits == 24,
              "RenderTexture::RenderTexture(): depth must be 0, 16 or 24 bits");
    m_filter = FilterMode::Bilinear;
    m_wrap = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    release();
}

bool RenderTexture::isCreated() const {
    return m_glTexture != 0 && detail::Device::current() && m_generation == detail::Device::generation();
}

void RenderTexture::release() {
    if (isCreated()) {
        GLuint t = m_glTexture, f = m_glFramebuffer, d = m_glDepth;
        glDeleteTextures(1, &t);
        if (f) glDeleteFramebuffers(1, &f);
        if (d) glDeleteRenderbuffers(1, &d);
        detail::Device::current()->invalidateState();
    }
    m_glTexture = m_glFramebuffer = m_glDepth = 0;
}

bool RenderTexture::create() {
    detail::Device* device = detail::Device::current();
    if (!device) return false;
    if (isCreated()) return true;
    m_generation = detail::Device::generation();
    // Drivers do not all survive a framebuffer larger than they can make: such a texture is made smaller.
    if (const int most = device->maxTextureSize(); m_width > most || m_height > most) {
        Log::error("RenderTexture '" + name() + "': " + std::to_string(m_width) + " x " +
                   std::to_string(m_height) + " is more than the device can make; made " +
                   std::to_string(std::min(m_width, most)) + " x " +
                   std::to_string(std::min(m_height, most)));
        m_width = std::min(m_width, most);
        m_height = std::min(m_height, most);
    }
    // May be made in the middle of a pass (a material shows a texture not drawn into yet): put the pass's
    // target back afterwards.
    const GLuint previous = device->boundFramebuffer();
    GLuint t = 0, f = 0, d = 0;
    glGenTextures(1, &t);
    device->bindTexture(15, GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_glTexture = t;
    applySampling();
    glGenFramebuffers(1, &f);
    m_glFramebuffer = f;
    device->bindFramebuffer(f);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    if (m_depth > 0) {
        glGenRenderbuffers(1, &d);
        glBindRenderbuffer(GL_RENDERBUFFER, d);
        glRenderbufferStorage(GL_RENDERBUFFER, m_depth == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              m_width, m_height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d);
        m_glDepth = d;
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::error("RenderTexture '" + name() + "': framebuffer incomplete");
    }
    // A new target starts cleared, not with whatever the driver left in the memory.
    glClearColor(0, 0, 0, 0);
    device->setState({});
    glClear(GL_COLOR_BUFFER_BIT | (m_depth > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    if (previous == static_cast<GLuint>(-1))
        device->forgetFramebuffer();
    else
        device->bindFramebuffer(previous);
    detail::checkGl("RenderTexture::create");
    return true;
}

void RenderTexture::swapContents(RenderTexture& other) {
    GW_ASSERT(m_width == other.m_width && m_height == other.m_height && m_depth == other.m_depth,
              "RenderTexture::swapContents(): sizes and depths must match");
    if (&other == this) return;
    // Both are made first, so that neither keeps a stale device's names.
    create();
    other.create();
    std::swap(m_glTexture, other.m_glTexture);
    std::swap(m_glFramebuffer, other.m_glFramebuffer);
    std::swap(m_glDepth, other.m_glDepth);
    std::swap(m_generation, other.m_generation);
    std::swap(m_samplingDirty, other.m_samplingDirty);
}

unsigned RenderTexture::glTexture() {
    if (!create()) return 0;
    if (m_samplingDirty) {
        detail::Device::current()->bindTexture(15, GL_TEXTURE_2D, m_glTexture);
        applySampling();
    }
    return m_glTexture;
}

unsigned RenderTexture::glFramebuffer() {
    return create() ? m_glFramebuffer : 0;
}

} // namespace engine
