/*
 * Paints the cells of the grid and of its frozen overlay, and decides whether a cell's text is cut
 * and needs a tool tip. Both paths point the data set at the row's record and then let
 * fillCellParams() work out font, colours and text, so the tip measures what the painter draws.
 * Painting goes on to the background, the content by column kind, the grid's drawing event and the
 * focus frame. Exceptions from the event handlers are caught on the way and handed to
 * paintFailed().
 */
#include "platform/ui/DBGridEh_p.h"

#include "platform/data/DataSet.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageList.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <optional>

namespace plat {

DBGridEh::Delegate::Delegate(DBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QSize DBGridEh::Delegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(64, m_grid->defaultRowHeight());
}

// Read-only: no cell is ever edited in place.
QWidget *DBGridEh::Delegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

void DBGridEh::Delegate::paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    GridDrawState st = 0;
    if (opt.state & QStyle::State_Selected)
        st |= gdSelected;
    if (index == m_grid->currentIndex())
        st |= gdFocused;
    paintCell(p, opt.rect, index.column(), index.row(), st);
}

void DBGridEh::Delegate::fillCellParams(ColumnEh *col, GridDrawState state, bool hasRecord, ColCellParamsEh &params) const
{
    // The overlay is a view of its own, so focus there has to count as focus in the grid, or the
    // selected row would turn grey when the overlay takes it.
    const bool gridFocused = m_grid->hasFocus() || (m_grid->m_frozen && m_grid->m_frozen->hasFocus());
    params.state = state;
    params.font = col->font();
    if (state & gdSelected) {
        // Without focus the selected row is light grey and keeps the column's own text colour, as
        // the highlighted text colour is meant for the highlight background.
        params.background = gridFocused ? m_grid->palette().color(QPalette::Active, QPalette::Highlight) : QColor(0xE0, 0xE0, 0xE0);
        if (gridFocused)
            params.font.setColor(m_grid->palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        params.background = Qt::white;
    }
    // Without a record no event runs, so handlers can rely on a current record to read.
    if (hasRecord) {
        // The grid's event chooses font and background first, then the column's.
        m_grid->onGetCellParams(m_grid, col, params.font, params.background, state);
        col->getColCellParams(false, params);
    }
}

void DBGridEh::Delegate::paintFailed(std::exception_ptr e) const
{
    // Reported after the paint, which must finish its painter, and once while the same
    // error repeats: every repaint after the box would raise it again.
    const QString text = exceptionMessage(e);
    if (text == m_reportedError)
        return;
    // Only the latest text is kept: a different error in between makes the earlier one worth a
    // report again. The member is mutable because painting is const.
    m_reportedError = text;
    QTimer::singleShot(0, m_grid, [e] { reportException(e); });
}

bool DBGridEh::Delegate::toolTip(QAbstractItemView *view, QHelpEvent *e) const
{
    const QModelIndex index = view->indexAt(e->pos());
    ColumnEh *col = m_grid->m_columns->at(index.column());
    DataSet *ds = m_grid->dataSet();
    const int recNo = index.row() + 1;
    const ColumnKind kind = col ? col->kind() : ColumnKind::Plain;
    if (!index.isValid() || !col || kind == ColumnKind::CheckBox || kind == ColumnKind::ImageList || !ds || !ds->active()
        || recNo > ds->recordCount()) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    // The text and font as the cell is painted, in the part of it that is in view.
    GridDrawState state = index.row() == m_grid->currentIndex().row() ? GridDrawState(gdSelected) : 0;
    if (index == m_grid->currentIndex())
        state |= gdFocused;
    ColCellParamsEh params;
    {
        // The scope ends as soon as the parameters are filled; the measuring below works on the
        // copied text and font alone.
        PaintRecordScope scope(*ds, recNo);
        fillCellParams(col, state, true, params);
    }
    const QRect cell = view->visualRect(index);
    QRect shown = cell.intersected(view->viewport()->rect());
    // The overlay covers the left part of the main view, so a cell sliding under it shows only
    // what lies to the right of its edge.
    if (view == m_grid && m_grid->m_frozen->isVisible())
        shown.setLeft(qMax(shown.left(), m_grid->m_frozen->width()));
    // The margins are those paintCell() gives the text. A cell 64 wide and fully in view leaves 60
    // for it, so a text 75 wide counts as cut and one of 60 does not.
    const QRect text = cell.adjusted(2, 1, -2, -1).intersected(shown.adjusted(2, 1, -2, -1));
    const QFontMetrics fm(params.font);
    const bool cut = col->wordWrap()
                         ? fm.boundingRect(QRect(text.topLeft(), QSize(text.width(), 1 << 20)), Qt::TextWordWrap, params.text).height() > text.height()
                         : fm.horizontalAdvance(params.text) > text.width();
    if (params.text.isEmpty() || !cut) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    QToolTip::showText(e->globalPos(), params.text, view->viewport(), cell);
    return true;
}

void DBGridEh::Delegate::paintCell(QPainter *p, const QRect &rect, int column, int row, GridDrawState state) const
{
    ColumnEh *col = m_grid->m_columns->at(column);
    if (!col)
        return;
    DataSet *ds = m_grid->dataSet();
    const int recNo = row + 1;
    // Declared outside the condition so that the record stays active to the end of the function,
    // for the drawing event as well as for the parameters.
    std::optional<PaintRecordScope> scope;
    const bool hasRecord = ds && ds->active() && recNo <= ds->recordCount();
    if (hasRecord)
        scope.emplace(*ds, recNo);

    const bool gridFocused = m_grid->hasFocus() || (m_grid->m_frozen && m_grid->m_frozen->hasFocus());
    ColCellParamsEh params;
    try {
        // A handler that throws does not stop the cell: it is drawn with whatever the parameters
        // held at that point.
        fillCellParams(col, state, hasRecord, params);
    } catch (...) {
        paintFailed(std::current_exception());
    }

    Canvas canvas(p, params.font);
    canvas.setBrushColor(params.background);
    Canvas *saved = m_grid->m_canvas;
    m_grid->m_canvas = &canvas;
    // Puts the former canvas back on every way out. Being declared after the local canvas, it is
    // destroyed first, so m_canvas does not outlive what it points to.
    struct Restore {
        Canvas *&slot;
        Canvas *value;
        ~Restore() { slot = value; }
    } restore{m_grid->m_canvas, saved};

    if (m_grid->m_defaultDrawing) {
        canvas.fillRect(rect);
        if (hasRecord) {
            if (col->kind() == ColumnKind::CheckBox) {
                // The box is 13 pixels at most and shrinks with the cell. In a cell 40 wide
                // starting at 100 its left is 100 + 20 - 6 = 114; in one 9 wide it fills the width
                // from the left edge.
                const int bw = rect.width() < 13 ? rect.width() : 13;
                const int bh = rect.height() < 13 ? rect.height() : 13;
                const int left = rect.width() < 13 ? rect.left() : rect.left() + rect.width() / 2 - 6;
                const int top = rect.height() < 13 ? rect.top() : rect.top() + rect.height() / 2 - 6;
                canvas.drawCheckBox(QRect(left, top, bw, bh), params.checkboxState, true, m_grid->m_flat);
            } else if (col->kind() == ColumnKind::ImageList) {
                if (ImageList *il = col->imageList()) {
                    bool ok = false;
                    // The cell's text is the image's index; a text that is no whole number draws
                    // no image.
                    const int i = params.text.toInt(&ok);
                    const QPixmap pm = ok ? il->pixmap(i) : QPixmap();
                    if (!pm.isNull())
                        p->drawPixmap(rect.left() + (rect.width() - pm.width()) / 2, rect.top() + (rect.height() - pm.height()) / 2, pm);
                }
            } else {
                const int flags = int(params.alignment & Qt::AlignHorizontal_Mask)
                                  | (col->wordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter));
                canvas.drawCellText(rect.adjusted(2, 1, -2, -1), params.text, flags, col->showsNumber());
            }
        }
    }
    // The drawing event runs even with default drawing off, and comes after it, so a handler can
    // paint over the standard content.
    if (hasRecord)
        try {
            m_grid->onDrawColumnCell(m_grid, rect, column, col, state);
        } catch (...) {
            paintFailed(std::current_exception());
        }
    if ((state & gdFocused) && (m_grid->m_optionsEh & dghHighlightFocus) && gridFocused) {
        p->save();
        QPen pen(QColor(0x20, 0x20, 0x20));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle's right and bottom lines just outside its size, so one
        // pixel is taken off to keep the frame inside the cell.
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        p->restore();
    }
}

} // namespace plat
