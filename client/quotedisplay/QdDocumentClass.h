#pragma once

#include "quotedisplay/QdAxisClass.h"
#include "quotedisplay/QdDocument.h"
#include "quotedisplay/QdPalette.h"

#include <vector>

namespace QuoteDisplay {

class QdPaintContextClass;
struct QdGraphParam;

// Panes hold a pointer back to their document, so a document stays where it
// was made: the chart widget holds one by value, QdDocument::Create makes a
// free-standing one.
class QdDocumentClass : public QdDocument
{
public:
    static constexpr int mainAxisWeight = 300000;
    // Height of the time axis below the panes.
    static constexpr double timeAxisHeight = 32.0;
    // Plot height below which an indicator pane is left out: room for its
    // top and bottom price labels and a text line between them.
    static constexpr double minimumIndicatorPlotHeight = 40.0;

    QdDocumentClass();
    QdDocumentClass(const QdDocumentClass &) = delete;
    QdDocumentClass &operator=(const QdDocumentClass &) = delete;

    std::shared_ptr<QdTimeScale> &getTimeScale() override;
    void setTimeScale(const std::shared_ptr<QdTimeScale> &scale) override;
    int getTimeLabelFormat() const override;
    void setTimeLabelFormat(int format) override;
    int getLeftMargin() const override;
    void setLeftMargin(int margin) override;
    int getRightMargin() const override;
    void setRightMargin(int margin) override;
    bool getShowSubScale() const override;
    void setShowSubScale(bool show) override;
    QdPalette &getPalette() override;
    QdAxis *getMainAxis() override;
    QdAxis *addAxis() override;
    int getSubAxisAt(const QPoint &point) const override;
    int getAxisTextAt(QPoint &point) const override;
    void removeAxis(int index) override;
    int getAxisCount() const override;
    void setAxisCount(int count) override;
    QdAxis *getAxisAt(int index) override;
    void clearAxes() override;

    // The graph parameters of an existing pane; std::invalid_argument
    // "axisIndex 参数有误" for any other index.
    void getGraphParam(int axisIndex, QdGraphParam &param) const;

    // The passes the chart widget runs on its context for every repaint.
    void runTimeLayout(QdPaintContextClass &context);
    void runLayout(QdPaintContextClass &context);
    // Divides the context's plotRect (the whole widget during layout) among
    // the panes by weight and sets each pane's rect and plotRect. An
    // indicator pane whose plot would be lower than
    // minimumIndicatorPlotHeight is left out (empty rects), the lowest
    // first, so that no label of a pane runs into another's.
    void layoutAxisPlotRect(QdPaintContextClass &context);

    // The margin on the right: room for the sub-scale texts when shown.
    int effectiveRightMargin() const;
    // Where the plots begin: the left margin, or the price labels' column
    // when that is wider.
    int plotLeft() const;

    std::shared_ptr<QdTimeScale> timeScale;
    int timeLabelFormat = 0;
    QdPalette palette;
    std::vector<QdAxisClass> axes;
    static constexpr int defaultTopMargin = 16;
    // The chart widget makes it a line of its font when that is taller.
    int topMargin = defaultTopMargin;
    int leftMargin = 54;
    // The width the panes' price labels need (QdChartView keeps it).
    int labelColumn = 0;
    int rightMargin = 35;
    bool showSubScale = false;

private:
    void renumberAxes();
};

} // namespace QuoteDisplay
