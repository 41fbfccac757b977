#pragma once

#include <QPoint>

#include <memory>

namespace QuoteDisplay {

class QdAxis;
class QdTimeScale;
struct QdPalette;

// A chart: panes stacked from top to bottom over one time axis, with the
// time scale, palette and margins they share. GUI thread only.
class QdDocument
{
public:
    static std::shared_ptr<QdDocument> Create();

    QdDocument() = default;
    QdDocument(const QdDocument &) = default;
    QdDocument(QdDocument &&) = default;
    QdDocument &operator=(const QdDocument &) = default;
    QdDocument &operator=(QdDocument &&) = default;
    virtual ~QdDocument() = default;

    virtual std::shared_ptr<QdTimeScale> &getTimeScale() = 0;
    virtual void setTimeScale(const std::shared_ptr<QdTimeScale> &timeScale) = 0;
    virtual int getTimeLabelFormat() const = 0;
    virtual void setTimeLabelFormat(int format) = 0;
    virtual int getLeftMargin() const = 0;
    virtual void setLeftMargin(int margin) = 0;
    virtual int getRightMargin() const = 0;
    virtual void setRightMargin(int margin) = 0;
    virtual bool getShowSubScale() const = 0;
    virtual void setShowSubScale(bool show) = 0;
    virtual QdPalette &getPalette() = 0;
    // Null when the document has no pane.
    virtual QdAxis *getMainAxis() = 0;
    virtual QdAxis *addAxis() = 0;
    virtual int getSubAxisAt(const QPoint &point) const = 0;
    // Moves the point to the bottom-left corner of the selector it hits.
    virtual int getAxisTextAt(QPoint &point) const = 0;
    virtual void removeAxis(int index) = 0;
    virtual int getAxisCount() const = 0;
    virtual void setAxisCount(int count) = 0;
    // Null for an index outside the panes.
    virtual QdAxis *getAxisAt(int index) = 0;
    virtual void clearAxes() = 0;
};

} // namespace QuoteDisplay
