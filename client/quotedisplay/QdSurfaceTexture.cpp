/*
 * Copies a raster frame into a kept OpenGL texture and blits that texture to the framebuffer,
 * limiting both steps to changed rectangles where possible. show() first decides whether the
 * texture is new or of another size, then uploads, then draws. The upload sets the texture name
 * and size that drawing relies on. release() gives up the texture and the blitter, and the next
 * show() builds both again.
 */
#include "quotedisplay/QdSurfaceTexture.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLTextureBlitter>

#include <cmath>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace QuoteDisplay {

QdSurfaceTexture::QdSurfaceTexture() = default;

// Defined here because the unique_ptr needs the complete blitter type. The texture is a bare
// number, so release() has to free it while the context is current.
QdSurfaceTexture::~QdSurfaceTexture() = default;

void QdSurfaceTexture::show(const QImage &frame, const std::vector<QRect> &changed, const QSize &framebufferPixels,
                            bool framebufferKeepsFrame)
{
    const std::vector<QRect> whole{frame.rect()};
    // Must be worked out before upload(), which updates both members and would make this false.
    const bool fresh = texture == 0 || textureSize != frame.size();
    upload(frame, fresh ? whole : changed);
    draw(fresh || !framebufferKeepsFrame ? whole : changed, framebufferPixels);
}

void QdSurfaceTexture::release()
{
    if (texture != 0) {
        // Zeroing the name and size afterwards makes a second call harmless and the next frame
        // count as fresh.
        QOpenGLContext::currentContext()->functions()->glDeleteTextures(1, &texture);
        texture = 0;
        textureSize = QSize();
    }
    if (blitter) {
        blitter->destroy();
        blitter.reset();
    }
}

void QdSurfaceTexture::upload(const QImage &frame, const std::vector<QRect> &rects)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    QOpenGLFunctions *gl = context->functions();
    // Desktop OpenGL takes the raster engine's byte order and a row length,
    // so a rectangle goes up straight from the frame; OpenGL ES takes a
    // converted copy of it.
    const bool desktop = !context->isOpenGLES();
    const GLenum format = desktop ? GL_BGRA : GL_RGBA;
    if (texture == 0)
        gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    if (textureSize != frame.size()) {
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null data allocates storage without filling it, which is why a fresh texture is given
        // the whole frame.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width(), frame.height(), 0, format, GL_UNSIGNED_BYTE,
                         nullptr);
        textureSize = frame.size();
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (const QRect &area : rects) {
        const QRect rect = area.intersected(frame.rect());
        if (rect.isEmpty())
            continue;
        if (desktop) {
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.bytesPerLine() / 4);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x(), rect.y(), rect.width(), rect.height(), format,
                                GL_UNSIGNED_BYTE, frame.constScanLine(rect.y()) + rect.x() * 4);
            // Context state outlives this call, so a leftover row length would skew later uploads
            // of other widths.
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else {
            // The copy is just as wide as the rectangle, and at 4 bytes a pixel its rows have no
            // padding, so no row length is needed.
            const QImage part = frame.copy(rect).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x(), rect.y(), rect.width(), rect.height(), format,
                                GL_UNSIGNED_BYTE, part.constBits());
        }
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void QdSurfaceTexture::draw(const std::vector<QRect> &rects, const QSize &framebufferPixels)
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    if (!blitter) {
        blitter = std::make_unique<QOpenGLTextureBlitter>();
        if (!blitter->create()) {
            // Dropping the failed blitter lets the next draw try again; this frame is not drawn.
            blitter.reset();
            return;
        }
    }
    const QRect viewport(QPoint(0, 0), framebufferPixels);
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    // Blending is off so that frame pixels replace what is there instead of mixing with it.
    gl->glDisable(GL_BLEND);
    gl->glEnable(GL_SCISSOR_TEST);
    // Frame pixels to framebuffer pixels, which differ only when the
    // frame's pixel ratio is not the window's.
    const double sx = double(viewport.width()) / textureSize.width();
    const double sy = double(viewport.height()) / textureSize.height();
    // The target spans the whole viewport: each blit covers the full texture, and the scissor box
    // confines it to one rectangle.
    const QMatrix4x4 target = QOpenGLTextureBlitter::targetTransform(QRectF(viewport), viewport);
    blitter->bind();
    for (const QRect &rect : rects) {
        // Rounds outward so that partly covered pixels are redrawn. QRect::right() is the last
        // column inside, hence the + 1: at a scale of 1.5, a one-pixel rectangle at column 1 spans
        // 1.5 to 3, giving left 1 and right 3.
        const int left = int(std::floor(rect.left() * sx));
        const int right = int(std::ceil((rect.right() + 1) * sx));
        const int top = int(std::floor(rect.top() * sy));
        const int bottom = int(std::ceil((rect.bottom() + 1) * sy));
        // Scissor rows count from the bottom.
        gl->glScissor(left, viewport.height() - bottom, right - left, bottom - top);
        blitter->blit(texture, target, QOpenGLTextureBlitter::OriginTopLeft);
    }
    blitter->release();
    gl->glDisable(GL_SCISSOR_TEST);
}

} // namespace QuoteDisplay
