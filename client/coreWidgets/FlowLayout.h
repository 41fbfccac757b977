#pragma once

#include <QLayout>
#include <QList>

class QBoxLayout;

// A row of controls that breaks into further lines where the width does not
// hold them all, instead of squeezing or cutting their captions. Each item
// keeps the width it asks for. An expanding horizontal spacer takes what its
// line leaves over, so the items after it stand at the line's right end; a
// spacer that would open a line is left out. The height follows the number
// of lines (height for width). GUI thread.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    // A flow in place of the row (an item of the column), with the row's
    // items, spacing and margins; the row is deleted.
    static FlowLayout *replaceRow(QBoxLayout *column, QBoxLayout *row);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    // How many lines the items take at that width of the layout.
    int lineCount(int width) const;

private:
    struct Line
    {
        QList<QLayoutItem *> items;
        int height = 0;
    };
    QList<Line> lines(int width) const;
    int arrange(const QRect &rect, bool apply) const;
    static bool isStretch(QLayoutItem *item);
    int gap() const;

    QList<QLayoutItem *> m_items;
};
