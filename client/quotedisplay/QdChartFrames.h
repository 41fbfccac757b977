#pragma once

#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"
#include "quotedisplay/QdSurfaceTexture.h"
#include "quotedisplay/QdTextPainter.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QFont;
class QPainter;

namespace QuoteDisplay {

class QdChartView;
class QdDrawObjectMapper;

// The frames of a chart widget, with the order and position lines they
// show. The base layer of a frame (everything but what follows the mouse)
// is kept in an image and painted again only when the data, the view or the
// style changed; a frame after a mouse move paints the cursor layer over
// it. The widget's frames are painted by the raster engine into a surface
// image that keeps its last frame, so there only the places the last cursor
// layer covered are put back; the OpenGL surface takes in only the
// rectangles that changed (QdSurfaceTexture). A hidden widget lets its
// images and texture go; showing it paints them anew. GUI thread only.
class QdChartFrames
{
public:
    // Puts the drawings of a frame into its overlays.
    using Drawings = std::function<void(QdChartPainter::Overlays &overlays)>;
    // The device pixel ratio the frames are painted at.
    using Ratio = std::function<double()>;

    QdChartFrames(QdChartView &view, const QdDrawObjectMapper &mapper, Drawings drawings, Ratio ratio);

    void setPositionOverlays(const QdPositionOverlaySet &overlays);
    QdPositionOverlaySet positionOverlays() const;
    void setOrderOverlays(const QList<QdOverlayLineItem> &overlays);
    QList<QdOverlayLineItem> orderOverlays() const;

    // One whole frame on the painter, whose device has the widget's size.
    void paintFrame(QPainter &painter);
    // A frame on a painter whose device still holds the last frame given
    // here: only what changed since is painted.
    void paintFrameUpdate(QPainter &painter);
    // A frame of the widget's size on its OpenGL surface, the framebuffer
    // given by its object and size in device pixels. Needs the widget's
    // context current.
    void paintSurface(const QSize &size, const QFont &font, unsigned framebuffer, const QSize &framebufferPixels);
    // The surface was made anew (a new context or size): it holds no frame.
    void surfaceChanged();
    // Frees the frame-sized images; releaseTexture frees the texture.
    void releaseImages();
    // Needs the widget's context current.
    void releaseTexture();

private:
    // What a surface that keeps its content holds: the base it was given
    // and the device pixels the cursor layer painted on it since.
    struct KeptFrame
    {
        bool valid = false;
        uint64_t baseKey = 0;
        std::vector<QRect> cursorRects;
    };

    // Paints a whole frame, or only what changed on a device holding kept;
    // returns the device pixels painted, none for the whole device. When the
    // device is an image the caller can read (keptImage), a new base is put
    // back only where it differs from what the image shows.
    std::optional<std::vector<QRect>> paintLayers(QPainter &painter, KeptFrame *kept,
                                                  const QImage *keptImage = nullptr);
    QdChartPainter::Overlays currentOverlays() const;
    void paintBaseImage(const QdChartPainter::Overlays &overlays, const QFont &font, double ratio);
    // Puts the base back in the device rectangles, or everywhere.
    void restoreBase(QPainter &painter, const std::vector<QRect> *rects);
    // Whether the surface still holds the frame painted last.
    bool surfaceKeepsFrame(unsigned framebuffer, const QSize &pixels);

    QdChartView &view;
    const QdDrawObjectMapper &mapper;
    Drawings drawings;
    Ratio ratio;
    QdPositionOverlaySet positions;
    QList<QdOverlayLineItem> orders;
    QdTextPainter baseText;
    QdTextPainter cursorText;
    QImage baseImage;
    QdChartPainter::TimeLabels baseTimeLabels;
    uint64_t baseImageKey = 0;
    bool baseImageValid = false;
    // The last frame given to paintFrameUpdate.
    KeptFrame keptFrame;
    // What the widget's OpenGL surface shows, and what that image holds.
    QImage surfaceImage;
    KeptFrame surfaceFrame;
    QdSurfaceTexture surfaceTexture;
    // The surface the last frame went to (see surfaceKeepsFrame).
    bool surfaceKnown = false;
    unsigned surfaceFramebuffer = 0;
    QSize surfaceSize;
};

} // namespace QuoteDisplay
