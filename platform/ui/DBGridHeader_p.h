#pragma once
// The grid's title row: a header view that draws each column's caption, its sort marker,
// a pressed title button and, while a title is dragged, where it would land. The grid and
// its frozen overlay each have one. What presses on it do is DBGridEh::HeaderMouse's.

#include "platform/ui/DBGridEh.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace plat {

class DBGridEh::Header : public QHeaderView {
public:
    Header(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
    {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        setMinimumSectionSize(4);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(QFontMetrics(m_grid->m_titleFont).height() + 6);
        return s;
    }

    int pressed = -1;
    int dropMarker = -1; // x of the insertion mark while a title is dragged, -1: none

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    DBGridEh *m_grid;
};

} // namespace plat
