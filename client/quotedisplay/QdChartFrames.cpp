/*
 * Paints a chart frame as a base image put on the device and a cursor layer painted over it.
 * paintFrame, paintFrameUpdate and paintSurface each go through paintLayers and differ in what
 * they can tell it about the device's present content. The base has to be up to date before the
 * cursor layer, which reads the time labels and the band that paintBaseImage leaves in
 * baseTimeLabels. A KeptFrame carries the cursor rectangles on to the next frame, which puts the
 * base back there.
 */
#include "quotedisplay/QdChartFrames.h"

#include "quotedisplay/QdChartBaseKey.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdImageDiff.h"

#include <QPainter>

namespace QuoteDisplay {

QdChartFrames::QdChartFrames(QdChartView &chartView, const QdDrawObjectMapper &drawingMapper, Drawings frameDrawings,
                             Ratio pixelRatio)
    : view(chartView)
    , mapper(drawingMapper)
    , drawings(std::move(frameDrawings))
    , ratio(std::move(pixelRatio))
{
}

void QdChartFrames::setPositionOverlays(const QdPositionOverlaySet &overlays)
{
    positions = overlays;
}

QdPositionOverlaySet QdChartFrames::positionOverlays() const
{
    return positions;
}

void QdChartFrames::setOrderOverlays(const QList<QdOverlayLineItem> &overlays)
{
    orders = overlays;
}

QList<QdOverlayLineItem> QdChartFrames::orderOverlays() const
{
    return orders;
}

void QdChartFrames::paintFrame(QPainter &painter)
{
    paintLayers(painter, nullptr);
}

void QdChartFrames::paintFrameUpdate(QPainter &painter)
{
    paintLayers(painter, &keptFrame);
}

QdChartPainter::Overlays QdChartFrames::currentOverlays() const
{
    QdChartPainter::Overlays overlays;
    drawings(overlays);
    overlays.positions = positions;
    overlays.orders = orders;
    return overlays;
}

std::optional<std::vector<QRect>> QdChartFrames::paintLayers(QPainter &painter, KeptFrame *kept,
                                                             const QImage *keptImage)
{
    // A paint never schedules another one.
    const std::function<void()> repaint = std::move(view.repaint);
    // The move leaves the callback in an unspecified state, hence the explicit null. The end of
    // the method puts it back, so a return added in between has to do so too.
    view.repaint = nullptr;
    const double frameRatio = ratio();
    const QdChartPainter::Overlays overlays = currentOverlays();
    QdChartPainter frame(view, painter, frameRatio, cursorText);
    std::optional<std::vector<QRect>> painted;
    // A plain frame fills the whole device, so painted stays empty, which stands for everything,
    // and the kept record no longer holds.
    if (frame.paintPlainFrame()) {
        if (kept)
            kept->valid = false;
    } else {
        const uint64_t key = QdChartBaseKey::of(view, overlays, frameRatio, painter.font());
        // Rounded as in paintBaseImage; if the two differed, the size test would fail on each
        // frame and repaint the base.
        const QSize pixels = (QSizeF(view.bounds().size()) * frameRatio).toSize();
        if (!baseImageValid || key != baseImageKey || baseImage.size() != pixels) {
            paintBaseImage(overlays, painter.font(), frameRatio);
            baseImageKey = key;
            baseImageValid = true;
        }
        // With an unchanged base only the places under the last cursor layer need covering. With a
        // new one the differences are looked up in the kept image, before restoreBase overwrites
        // it. Otherwise restored stays empty and the whole base is drawn.
        std::optional<std::vector<QRect>> restored;
        if (kept && kept->valid && kept->baseKey == key)
            restored = kept->cursorRects;
        else if (kept && kept->valid && keptImage)
            restored = QdImageDiff::changedRects(baseImage, *keptImage);
        restoreBase(painter, restored ? &*restored : nullptr);
        std::vector<QRect> cursorRects;
        for (const QRectF &rect : frame.paintCursorLayer(overlays, mapper, baseTimeLabels)) {
            // Rounded outwards so that no partly covered pixel is left out: at ratio 1.5 a span
            // from 10 to 13 becomes 15 to 19.5, and so the pixels 15 to 19.
            const QRect devicePixels = QRectF(rect.topLeft() * frameRatio, rect.size() * frameRatio)
                                           .toAlignedRect()
                                           .intersected(baseImage.rect());
            if (!devicePixels.isEmpty())
                cursorRects.push_back(devicePixels);
        }
        if (restored) {
            painted = std::move(restored);
            painted->insert(painted->end(), cursorRects.begin(), cursorRects.end());
        }
        if (kept) {
            kept->valid = true;
            kept->baseKey = key;
            kept->cursorRects = std::move(cursorRects);
        }
    }
    view.repaint = repaint;
    return painted;
}

void QdChartFrames::paintBaseImage(const QdChartPainter::Overlays &overlays, const QFont &font, double frameRatio)
{
    const QSize pixels = (QSizeF(view.bounds().size()) * frameRatio).toSize();
    if (baseImage.size() != pixels || baseImage.devicePixelRatio() != frameRatio) {
        baseImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        baseImage.setDevicePixelRatio(frameRatio);
    }
    QPainter painter(&baseImage);
    painter.setFont(font);
    QdChartPainter chart(view, painter, frameRatio, baseText);
    chart.paintBase(overlays, mapper);
    // The band is copied after paintBase and before paintBaseTimeLabels, so that the copy holds
    // the tick marks but no labels. The cursor layer takes labels away by drawing from it.
    baseTimeLabels.band = chart.timeLabelBand();
    const QRectF band = baseTimeLabels.band;
    baseTimeLabels.bandWithoutLabels =
        baseImage.copy(QRectF(band.topLeft() * frameRatio, band.size() * frameRatio).toAlignedRect());
    baseTimeLabels.bandWithoutLabels.setDevicePixelRatio(frameRatio);
    baseTimeLabels.labels = chart.paintBaseTimeLabels();
    baseTimeLabels.overlayLabels = chart.overlayLabelBoxes();
}

void QdChartFrames::restoreBase(QPainter &painter, const std::vector<QRect> *rects)
{
    painter.save();
    painter.setClipping(false);
    // Source mode replaces the device's pixels, alpha included, where the default would blend the
    // base over the last frame.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double baseRatio = baseImage.devicePixelRatio();
    if (!rects) {
        painter.drawImage(QPointF(0, 0), baseImage);
    } else {
        // The target is in logical units and the source in image pixels: at ratio 2 the pixels at
        // 20, 40 of size 10 by 6 go to 10, 20 at size 5 by 3.
        for (const QRect &pixels : *rects)
            painter.drawImage(QRectF(QPointF(pixels.topLeft()) / baseRatio, QSizeF(pixels.size()) / baseRatio),
                              baseImage, QRectF(pixels));
    }
    painter.restore();
}

void QdChartFrames::surfaceChanged()
{
    surfaceKnown = false;
}

// The surface keeps its content from one frame to the next (partial
// updates), unless it was made anew: a new context, framebuffer or size.
bool QdChartFrames::surfaceKeepsFrame(unsigned framebuffer, const QSize &pixels)
{
    // Asking also records the surface, so this is to be called once a frame: a second call with
    // the same arguments answers true.
    const bool keeps = surfaceKnown && framebuffer == surfaceFramebuffer && pixels == surfaceSize;
    surfaceKnown = true;
    surfaceFramebuffer = framebuffer;
    surfaceSize = pixels;
    return keeps;
}

void QdChartFrames::paintSurface(const QSize &size, const QFont &font, unsigned framebuffer,
                                 const QSize &framebufferPixels)
{
    const double frameRatio = ratio();
    const QSize pixels = (QSizeF(size) * frameRatio).toSize();
    if (pixels.isEmpty())
        return;
    if (surfaceImage.size() != pixels || surfaceImage.devicePixelRatio() != frameRatio) {
        // A new image starts with undefined pixels, so nothing of the last frame can be kept.
        surfaceImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        surfaceImage.setDevicePixelRatio(frameRatio);
        surfaceFrame.valid = false;
    }
    std::optional<std::vector<QRect>> painted;
    {
        QPainter painter(&surfaceImage);
        painter.setFont(font);
        painted = paintLayers(painter, &surfaceFrame, &surfaceImage);
    }
    const bool keeps = surfaceKeepsFrame(framebuffer, framebufferPixels);
    surfaceTexture.show(surfaceImage, painted ? *painted : std::vector<QRect>{surfaceImage.rect()},
                        framebufferPixels, keeps);
}

void QdChartFrames::releaseImages()
{
    baseImage = QImage();
    baseImageValid = false;
    baseTimeLabels = QdChartPainter::TimeLabels();
    surfaceImage = QImage();
    surfaceFrame = KeptFrame();
}

void QdChartFrames::releaseTexture()
{
    surfaceTexture.release();
}

} // namespace QuoteDisplay
