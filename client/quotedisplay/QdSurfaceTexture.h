#pragma once

#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class QImage;
class QOpenGLTextureBlitter;

namespace QuoteDisplay {

// The chart widget's frame on its OpenGL surface. The frame is painted by
// the raster engine into an image; this keeps one texture of the image's
// size from frame to frame, takes in only the rectangles that changed and
// draws them into the widget's framebuffer. A new texture for every frame
// would cost a texture's allocation, clearing and upload per frame, which a
// software OpenGL driver does on the CPU, and would leave the heap full of
// freed frame-sized blocks.
//
// Every call needs the widget's context current. GUI thread only.
class QdSurfaceTexture
{
public:
    QdSurfaceTexture();
    ~QdSurfaceTexture();
    QdSurfaceTexture(const QdSurfaceTexture &) = delete;
    QdSurfaceTexture &operator=(const QdSurfaceTexture &) = delete;

    // The rectangles are device pixels of the frame; a new texture takes the
    // whole frame, and a framebuffer that does not keep the last frame gets
    // the whole texture.
    void show(const QImage &frame, const std::vector<QRect> &changed, const QSize &framebufferPixels,
              bool framebufferKeepsFrame);
    // Frees the texture; the next frame makes a new one.
    void release();

private:
    void upload(const QImage &frame, const std::vector<QRect> &rects);
    void draw(const std::vector<QRect> &rects, const QSize &framebufferPixels);

    unsigned texture = 0;
    QSize textureSize;
    // Made anew after a release: a blitter once destroyed cannot be created
    // again.
    std::unique_ptr<QOpenGLTextureBlitter> blitter;
};

} // namespace QuoteDisplay
