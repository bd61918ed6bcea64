#include "platform/ui/DBGridEh_p.h"

#include <QToolTip>

namespace plat {

// ---------------------------------------------------------------- footer cells

void ColumnFooterEh::setText(const QString &s)
{
    if (s == m_text)
        return;
    m_text = s;
    if (DBGridEh *g = m_column->grid(); g && g->m_footer)
        g->m_footer->update();
}

void ColumnFooterEh::setNumber(bool on)
{
    if (on == m_number)
        return;
    m_number = on;
    if (DBGridEh *g = m_column->grid(); g && g->m_footer)
        g->m_footer->update();
}

Qt::Alignment ColumnFooterEh::alignment() const
{
    return m_alignmentSet ? m_alignment : m_column->alignment();
}

void ColumnFooterEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a & Qt::AlignHorizontal_Mask;
    m_alignmentSet = true;
    if (DBGridEh *g = m_column->grid(); g && g->m_footer)
        g->m_footer->update();
}

ColumnFooterEh *ColumnEh::footer(int row)
{
    if (row < 0)
        return nullptr;
    while (int(m_footers.size()) <= row)
        m_footers.emplace_back(ColumnFooterEh(this));
    return &m_footers[size_t(row)];
}

QString ColumnEh::footerText(int row) const
{
    return (row >= 0 && row < int(m_footers.size())) ? m_footers[size_t(row)].text() : QString();
}

// ---------------------------------------------------------------- footer rows

void DBGridEh::setFooterRowCount(int n)
{
    n = qMax(0, n);
    if (n == m_footerRows)
        return;
    m_footerRows = n;
    updateGeometries();
}

void DBGridEh::setFooterFont(const Font &f)
{
    m_footerFont = f;
    m_footer->update();
}

int DBGridEh::footerHeight() const
{
    return m_footerRows * defaultRowHeight();
}

void DBGridEh::updateFooterGeometry()
{
    if (!m_footer)
        return; // still being built
    if (m_footerRows == 0) {
        m_footer->hide();
        return;
    }
    const QRect vp = viewport()->geometry();
    const int h = qMin(footerHeight(), vp.height());
    const int left = indicatorShown() ? m_indicator->geometry().left() : vp.left();
    m_footer->setGeometry(left, vp.bottom() + 1 - h, vp.right() + 1 - left, h);
    m_footer->show();
    m_footer->raise();
    m_footer->update();
}

void DBGridEh::fitRowsAboveFooter()
{
    // One row height for all rows: as many whole rows as the footer leaves room for.
    const int rowH = qMax(1, defaultRowHeight());
    const int fit = qMax(1, (viewport()->height() - footerHeight()) / rowH);
    const int max = qMax(0, m_model->m_rows - fit);
    verticalScrollBar()->setRange(0, max);
    verticalScrollBar()->setPageStep(fit);
    m_frozen->verticalScrollBar()->setRange(0, max);
}

void DBGridEh::alignRowsAboveFooter()
{
    // At the end of its range Qt puts the last row at the bottom of the view, which is
    // behind the footer: keep the first row in view the scroll bar's row.
    if (m_footerRows == 0 || !m_frozen)
        return;
    const int first = verticalScrollBar()->value();
    for (QTableView *view : {static_cast<QTableView *>(this), static_cast<QTableView *>(m_frozen)}) {
        QHeaderView *rows = view->verticalHeader();
        if (first >= rows->count() || rows->offset() == rows->sectionPosition(rows->logicalIndex(first)))
            continue;
        rows->setOffsetToSectionPosition(first);
        view->viewport()->update();
    }
}

QRect DBGridEh::footerCellRect(const ColumnEh *column, int row) const
{
    QRect whole;
    return footerCell(column, row, whole);
}

QRect DBGridEh::footerCell(const ColumnEh *column, int row, QRect &whole) const
{
    whole = QRect();
    if (!m_footer->isVisible() || !column || column->grid() != this || !column->visible() || row < 0 || row >= m_footerRows)
        return QRect();
    // Where the view that shows the column puts it.
    const int logical = column->index();
    const QRect vp = viewport()->geometry();
    const bool frozen = m_frozen->isVisible() && !m_frozen->isColumnHidden(logical);
    const int x = vp.left() + (frozen ? m_frozen->columnViewportPosition(logical) : columnViewportPosition(logical));
    const int rowH = defaultRowHeight();
    whole = QRect(x, m_footer->y() + row * rowH, columnWidth(logical), rowH);
    // Scrolling columns never show under the frozen ones or past the rows' right edge.
    const int from = vp.left() + (frozen || !m_frozen->isVisible() ? 0 : m_frozen->width());
    return whole.intersected(QRect(from, m_footer->y(), vp.right() + 1 - from, m_footer->height()));
}

void DBGridEh::Footer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool threeD = m_grid->m_optionsEh & dghFixed3D;
    const int rowH = m_grid->defaultRowHeight();
    const QPoint origin = pos();
    const int indicatorRight = m_grid->viewport()->geometry().left() - origin.x();
    p.fillRect(rect(), gridparts::kFixedFace);
    for (int row = 0; row < m_grid->m_footerRows; ++row) {
        if (indicatorRight > 0)
            gridparts::drawFixedCell(&p, QRect(0, row * rowH, indicatorRight, rowH), threeD);
        for (ColumnEh *c : m_grid->visibleColumns()) {
            QRect cell;
            const QRect shown = m_grid->footerCell(c, row, cell).translated(-origin);
            if (shown.isEmpty())
                continue;
            // The whole cell clipped to the part in view: a cut cell is drawn as cut.
            cell.translate(-origin);
            p.save();
            p.setClipRect(shown);
            gridparts::drawFixedCell(&p, cell, threeD);
            if (const QString text = c->footerText(row); !text.isEmpty()) {
                Canvas canvas(&p, m_grid->m_footerFont);
                canvas.drawCellText(cell.adjusted(2, 1, -2, -1), text, int(c->footer(row)->alignment() | Qt::AlignVCenter),
                                    c->footer(row)->isNumber());
            }
            p.restore();
        }
    }
}

bool DBGridEh::Footer::event(QEvent *e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    // A cut footer text shows whole, as a cut cell text does.
    auto *help = static_cast<QHelpEvent *>(e);
    const QPoint at = help->pos() + pos();
    for (ColumnEh *c : m_grid->visibleColumns()) {
        for (int row = 0; row < m_grid->m_footerRows; ++row) {
            QRect cell;
            const QRect shown = m_grid->footerCell(c, row, cell);
            if (!shown.contains(at))
                continue;
            const QString text = c->footerText(row);
            const int room = shown.width() - 4;
            if (!text.isEmpty() && QFontMetrics(m_grid->m_footerFont).horizontalAdvance(text) > room) {
                QToolTip::showText(help->globalPos(), text, this, shown.translated(-pos()));
                return true;
            }
        }
    }
    QToolTip::hideText();
    e->ignore();
    return true;
}

} // namespace plat
