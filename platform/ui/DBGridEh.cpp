/*
 * Ties a table view to a data set: rows stand for records, and the current row and the current
 * record follow each other, with m_syncing keeping one from echoing the other. The left-most
 * visible columns can be frozen, shown by a second view laid over the first that shares its model,
 * selection and delegate and has its widths and vertical position mirrored. Column changes go
 * through applyColumnLayout(), where m_applyingLayout tells the code's own resizing from the
 * operator's. Horizontal scrolling settles on whole columns, and the optional footer rows take
 * room from the data rows. Input events reach the handlers in the grid's own coordinates.
 */
#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DBGridEh_p.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace plat {

using gridparts::kFixedFace;

// Folds Qt's separate modifier and button flags into the one bit set that the grid's event
// handlers receive. A left press with Shift held gives ssShift | ssLeft, and dbl adds ssDouble.
ShiftState shiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons, bool dbl)
{
    ShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    if (dbl)
        s |= ssDouble;
    return s;
}

// ---------------------------------------------------------------- grid

DBGridEh::DBGridEh(QWidget *parent)
    : QTableView(parent)
    , m_columns(new DBGridColumnsEh(this))
    , m_model(new DBGridModel(this))
    , m_delegate(new Delegate(this))
    , m_header(new Header(this, this))
    , m_indicator(new Indicator(this, this))
    , m_frozen(nullptr)
    , m_footer(nullptr)
    , m_headerMouse(std::make_unique<HeaderMouse>(this))
{
    installFontSubstitutions();
    m_font = Font(QWidget::font());
    m_titleFont = m_font;
    m_footerFont = m_font;
    m_idleCanvas = Canvas(nullptr, m_font);

    // Both headers go in before the model, so that the sections are set up in the grid's own
    // headers. The overlay and the footer are still null here, which is why setDefaultRowHeight()
    // tests for them.
    setHorizontalHeader(m_header);
    setVerticalHeader(m_indicator);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setGridStyle(Qt::SolidLine);
    setTabKeyNavigation(true);
    setMouseTracking(false);
    // One row height for all rows: the views then never measure rows.
    m_indicator->setSectionResizeMode(QHeaderView::Fixed);
    m_indicator->setMinimumSectionSize(4);
    setDefaultRowHeight(QFontMetrics(m_font).height() + 4);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, kFixedFace);
    setPalette(pal);

    m_frozen = new FrozenView(this);
    m_frozen->setModel(m_model);
    // Sharing the selection model gives both views one current cell. It has to follow setModel(),
    // which gives a view a selection model of its own.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(m_delegate);
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setMinimumSectionSize(4);
    m_frozen->verticalHeader()->setDefaultSectionSize(defaultRowHeight());
    m_frozen->setPalette(pal);
    m_frozen->hide();
    viewport()->stackUnder(m_frozen);
    m_footer = new Footer(this);

    // Mouse events on a header go to its viewport, not to the grid, so the three headers are
    // watched through eventFilter().
    for (QHeaderView *h : {static_cast<QHeaderView *>(m_header), m_frozen->horizontalHeader(), static_cast<QHeaderView *>(m_indicator)})
        h->viewport()->installEventFilter(this);

    // Each header passes a drag on to the other, so a column is as wide in the overlay as in the
    // main view.
    connect(m_header, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { columnWidthChangedByOperator(logical, size, m_frozen->horizontalHeader()); });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { columnWidthChangedByOperator(logical, size, m_header); });
    // The two bars drive each other without looping, because setting a scroll bar to the value it
    // already has emits nothing.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The overlay's range can lag behind (hidden, not laid out): catch up when it grows.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &DBGridEh::snapHorizontal);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_footer, [this] { m_footer->alignRowsAbove(); });
    // Comes last, as it reaches into the headers, the overlay and the footer.
    setOptions(m_options);
}

void DBGridEh::columnWidthChangedByOperator(int logical, int size, QHeaderView *other)
{
    // Code's own resizing is not the operator's; hiding a section reports it resized to 0,
    // which is no width of the column's.
    if (m_applyingLayout || size == 0)
        return;
    QPointer<ColumnEh> c = m_columns->at(logical);
    if (!c)
        return;
    c->m_width = size;
    // Resizing the other header emits its own sectionResized, which comes back here; the flag ends
    // it there, so the event below is raised once per change.
    m_applyingLayout = true;
    other->resizeSection(logical, size);
    m_applyingLayout = false;
    updateFrozenGeometry();
    m_footer->update();
    onColumnResized(this, c);
}

DBGridEh::~DBGridEh()
{
    // The links go first, so that a signal from the source cannot reach a grid that is being taken
    // down.
    for (const auto &l : std::as_const(m_links))
        disconnect(l);
    // Columns die with the grid; they must not call back into a half-destroyed grid.
    for (ColumnEh *c : std::as_const(m_columns->m_columns))
        c->m_grid = nullptr;
}

DataSet *DBGridEh::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DBGridEh::setDataSource(DataSource *ds)
{
    if (ds == m_source)
        return;
    // Only the connections kept in m_links are cut, which leaves the grid's internal ones in
    // place. Without this a former source would go on refreshing the grid.
    for (const auto &l : std::as_const(m_links))
        disconnect(l);
    m_links.clear();
    m_source = ds;
    if (ds) {
        m_links << connect(ds, &DataSource::dataChanged, this, &DBGridEh::onDataChanged);
        m_links << connect(ds, &DataSource::dataSetChanged, this, &DBGridEh::onDataChanged);
        m_links << connect(ds, &DataSource::recordChanged, this, &DBGridEh::onRecordChanged);
        m_links << connect(ds, &DataSource::fieldsChanged, this, &DBGridEh::onFieldsChanged);
        // A source that is destroyed counts as a data change, so the grid does not keep showing
        // its rows.
        m_links << connect(ds, &QObject::destroyed, this, &DBGridEh::onDataChanged);
    }
    onDataChanged();
}

void DBGridEh::onDataChanged()
{
    // Steps on with each change of data or fields; a column keeps a generation number of its own
    // beside it, which rebuildDefault() sets back to 0.
    ++m_generation;
    if (m_columns->isDefault()) {
        // The view's current row is stale until the reset below: removing the columns moves
        // the view's current cell, which must not move the data set's record.
        const bool syncing = m_syncing;
        // The former value is put back rather than false, so a call made during another sync does
        // not end that sync's protection early.
        m_syncing = true;
        m_columns->rebuildDefault();
        m_syncing = syncing;
    }
    resetModel();
}

void DBGridEh::resetModel()
{
    // Cleared here, so an error that was already shown can be reported once more for the new rows.
    m_delegate->forgetReportedError();
    m_model->beginResetModel();
    DataSet *ds = dataSet();
    // The row count is a snapshot of the record count and changes only between the reset calls. An
    // inactive or absent data set gives no rows.
    m_model->m_rows = (ds && ds->active()) ? ds->recordCount() : 0;
    m_model->endResetModel();
    // The layout follows the reset because it addresses the sections of the new model state. The
    // reset also drops the current cell, so the record's row has to be made current again
    // afterwards.
    applyColumnLayout();
    syncCurrentFromDataSet();
}

void DBGridEh::onRecordChanged()
{
    syncCurrentFromDataSet();
}

// New field properties can change what cells show but not which rows there are, so a repaint is
// enough and the current cell stays.
void DBGridEh::onFieldsChanged()
{
    ++m_generation;
    invalidate();
}

void DBGridEh::syncCurrentFromDataSet()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->active() || ds->isEmpty() || m_model->m_rows == 0)
        return;
    // Rows added or removed while controls were off: catch up first.
    if (ds->recordCount() != m_model->m_rows) {
        resetModel();
        return;
    }
    // Records count from 1 and rows from 0: record 5 is row 4.
    const int row = ds->recNo() - 1;
    if (row < 0 || row >= m_model->m_rows)
        return;
    // The current column is kept while it is visible; otherwise the first visible one takes over,
    // and with none there is no cell to make current.
    int col = currentIndex().column();
    if (col < 0 || isColumnHidden(col)) {
        col = -1;
        for (int i = 0; i < m_columns->count(); ++i)
            if (!isColumnHidden(i)) {
                col = i;
                break;
            }
    }
    if (col < 0)
        return;
    const QModelIndex idx = m_model->index(row, col);
    if (idx == currentIndex())
        return;
    // The selection model calls currentChanged() at once, and the flag stops it from setting the
    // record the row was just taken from.
    m_syncing = true;
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
    // Before the first layout the viewport has no height: scroll once it is shown.
    if (isVisible() && viewport()->height() > 0)
        scrollTo(idx);
    else
        m_scrollPending = true;
}

void DBGridEh::showEvent(QShowEvent *e)
{
    QTableView::showEvent(e);
    if (m_scrollPending) {
        m_scrollPending = false;
        // Put off to the event loop, so that the layout that goes with showing is done first. The
        // current cell may be gone by then, hence the check.
        QTimer::singleShot(0, this, [this] {
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        });
    }
}

void DBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The indicator and the overlay have viewports of their own, which are repainted when the row
    // changes so that the mark and the highlight move along.
    if (previous.row() != current.row()) {
        m_indicator->viewport()->update();
        if (m_frozen->isVisible())
            m_frozen->viewport()->update();
    }
    if (m_syncing || !current.isValid())
        return;
    DataSet *ds = dataSet();
    // Setting the record can come back through onRecordChanged(); that finds the cell already
    // current and stops. Moving sideways within a row leaves the record alone.
    if (ds && ds->active() && ds->recNo() != current.row() + 1)
        ds->setRecNo(current.row() + 1);
}

void DBGridEh::setFrozenCols(int n)
{
    // Counts visible columns only. A number above what is there is kept, and takes in columns that
    // are added or shown later.
    n = qMax(0, n);
    if (n == m_frozenCols)
        return;
    m_frozenCols = n;
    updateFrozen();
}

void DBGridEh::setOptions(unsigned o)
{
    // Each option is applied to the grid and the overlay alike, since a title row or grid lines in
    // one view only would put their cells out of line.
    m_options = o;
    m_header->setVisible(o & dgTitles);
    m_frozen->horizontalHeader()->setVisible(o & dgTitles);
    m_indicator->setVisible(o & dgIndicator);
    if (m_footer)
        m_footer->place();
    const auto mode = (o & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    m_header->setSectionResizeMode(mode);
    m_frozen->horizontalHeader()->setSectionResizeMode(mode);
    setShowGrid(o & (dgColLines | dgRowLines));
    m_frozen->setShowGrid(o & (dgColLines | dgRowLines));
    setTabKeyNavigation(o & dgTabs);
    // Showing or hiding titles and the indicator moves the viewport that the overlay is laid over.
    updateFrozenGeometry();
}

void DBGridEh::setOptionsEh(unsigned o)
{
    m_optionsEh = o;
    invalidate();
}

void DBGridEh::setFlat(bool on)
{
    m_flat = on;
    invalidate();
}

int DBGridEh::defaultRowHeight() const
{
    return m_indicator->defaultSectionSize();
}

void DBGridEh::setDefaultRowHeight(int h)
{
    // The floor of 4 is the smallest section size the constructor sets on both vertical headers.
    // The two must also agree in height, or the overlay's rows would drift from the grid's.
    h = qMax(4, h);
    m_indicator->setDefaultSectionSize(h);
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(h);
    // The footer's fit depends on the row height, so the geometry is worked out anew when there
    // are footer rows.
    if (m_footer && m_footer->rows() > 0)
        updateGeometries();
}

void DBGridEh::setGridFont(const Font &f)
{
    m_font = f;
    m_idleCanvas.setFont(f);
    QWidget::setFont(f);
    invalidate();
}

void DBGridEh::setTitleFont(const Font &f)
{
    m_titleFont = f;
    m_header->updateGeometry();
    m_frozen->horizontalHeader()->updateGeometry();
    // A different font can change the title height, and with it the top of the viewport and the
    // overlay's header.
    updateGeometries();
    invalidate();
}

// Writes over what single columns had set for their title buttons.
void DBGridEh::setDefaultTitleButton(bool on)
{
    m_defaultTitleButton = on;
    for (ColumnEh *c : std::as_const(m_columns->m_columns))
        c->m_title.m_button = on;
    invalidate();
}

void DBGridEh::setAutoFitColWidths(bool on)
{
    m_autoFit = on;
    applyColumnLayout();
}

int DBGridEh::selectedIndex() const
{
    // The index counts hidden columns too, as the column list does. Without a current cell the
    // first visible column stands in, and -1 means there is none.
    const int c = currentIndex().column();
    if (c >= 0)
        return c;
    for (int i = 0; i < m_columns->count(); ++i)
        if (m_columns->at(i)->visible())
            return i;
    return -1;
}

void DBGridEh::setSelectedIndex(int i)
{
    if (i < 0 || i >= m_columns->count())
        return;
    // Keeps the current row, or takes the first when there is none; with no rows at all nothing
    // happens.
    const int row = qMax(0, currentIndex().row());
    if (row < m_model->m_rows)
        selectionModel()->setCurrentIndex(m_model->index(row, i), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<ColumnEh *> DBGridEh::visibleColumns() const
{
    QList<ColumnEh *> out;
    for (ColumnEh *c : std::as_const(m_columns->m_columns))
        if (c->visible())
            out.append(c);
    return out;
}

ColumnEh *DBGridEh::cellColumn(int x) const
{
    // Grid coordinates count the indicator, if shown, and then visible columns only. With an
    // offset of 1 and the second of columns A, B, C hidden, x = 2 gives place 1, which is C.
    const int i = x - indicatorOffset();
    const QList<ColumnEh *> vis = visibleColumns();
    return (i >= 0 && i < vis.size()) ? vis.at(i) : nullptr;
}

int DBGridEh::frozenWidth() const
{
    int w = 0, n = 0;
    for (ColumnEh *c : std::as_const(m_columns->m_columns)) {
        if (n >= m_frozenCols)
            break;
        if (!c->visible())
            continue;
        // Measures the section on screen and not the column's own width, because auto-fitting
        // changes only the sections. With two frozen columns and sections of 100, hidden and 80,
        // the result is 180.
        w += m_header->sectionSize(c->index());
        ++n;
    }
    return w;
}

// Turns a point in the grid's coordinates into a cell, the reverse of cellRect(). Row 0 is the
// title row and column 0 the indicator when these are shown. A point that hits only a row or only
// a column yields the default coordinate.
GridCoord DBGridEh::mouseCoord(int x, int y) const
{
    GridCoord out;
    const QPoint p(x, y);
    const QRect vp = viewport()->geometry();
    if (m_footer->isVisible() && m_footer->geometry().contains(p))
        return out; // footer rows are no cells
    // Row
    if (titlesShown() && p.y() >= m_header->geometry().top() && p.y() <= m_header->geometry().bottom()) {
        out.y = 0;
    } else if (p.y() >= vp.top() && p.y() <= vp.bottom()) {
        // Below the last row rowAt() gives -1, which has to stay -1 and not be shifted by the
        // title offset into a real row.
        const int r = rowAt(p.y() - vp.top());
        out.y = r < 0 ? -1 : titleOffset() + r;
    }
    // Column
    int logical = -1;
    if (indicatorShown() && p.x() >= m_indicator->geometry().left() && p.x() <= m_indicator->geometry().right()) {
        out.x = 0;
    } else if (p.x() >= vp.left() && p.x() <= vp.right()) {
        const int vx = p.x() - vp.left();
        // The main view has cells beneath the overlay as well, so the overlay is asked first where
        // it covers them.
        if (m_frozen->isVisible() && vx < m_frozen->width())
            logical = m_frozen->columnAt(vx);
        else
            logical = columnAt(vx);
        if (logical >= 0) {
            const QList<ColumnEh *> vis = visibleColumns();
            const int vi = vis.indexOf(m_columns->at(logical));
            out.x = vi < 0 ? -1 : indicatorOffset() + vi;
        }
    }
    if (out.x < 0 || out.y < 0)
        return GridCoord{};
    return out;
}

QRect DBGridEh::cellRect(const GridCoord &c) const
{
    if (c.x < 0 || c.y < 0)
        return QRect();
    const QRect vp = viewport()->geometry();
    QRect rowRect;
    if (titlesShown() && c.y == 0) {
        // The row part and the column part are found separately: each rectangle holds one real
        // dimension and a 1 as filler, and they are put together below.
        rowRect = QRect(0, m_header->geometry().top(), 1, m_header->height());
    } else {
        const int r = c.y - titleOffset();
        if (r < 0 || r >= m_model->m_rows)
            return QRect();
        rowRect = QRect(0, vp.top() + rowViewportPosition(r), 1, rowHeight(r));
    }
    QRect colRect;
    if (indicatorShown() && c.x == 0) {
        colRect = QRect(m_indicator->geometry().left(), 0, m_indicator->width(), 1);
    } else {
        ColumnEh *col = cellColumn(c.x);
        if (!col)
            return QRect();
        const int logical = col->index();
        const QList<ColumnEh *> vis = visibleColumns();
        const bool frozen = m_frozen->isVisible() && vis.indexOf(col) < m_frozenCols;
        // A frozen column's place comes from the overlay, since in the main view the same column
        // scrolls away to the left.
        const int pos = frozen ? m_frozen->columnViewportPosition(logical) : columnViewportPosition(logical);
        colRect = QRect(vp.left() + pos, 0, columnWidth(logical), 1);
    }
    // Clipped to the grid and to the space above the footer, so a cell partly in view gives its
    // visible part and one scrolled out gives an empty rectangle.
    QRect r = QRect(colRect.left(), rowRect.top(), colRect.width(), rowRect.height()).intersected(rect());
    if (m_footer->isVisible())
        r = r.intersected(QRect(0, 0, width(), m_footer->y()));
    return r;
}

void DBGridEh::invalidate()
{
    viewport()->update();
    m_header->viewport()->update();
    m_indicator->viewport()->update();
    // Overlay and footer are tested because they are created after the headers, late in the
    // constructor.
    if (m_frozen) {
        m_frozen->viewport()->update();
        m_frozen->horizontalHeader()->viewport()->update();
    }
    if (m_footer)
        m_footer->update();
}

// The wider of the caption with 12 pixels of room and a typical content for the field's type,
// measured in zeros of the grid's font. With zeros 7 wide, a DateTime needs 19 * 7 + 6 = 139,
// which beats a caption of 100 + 12 = 112.
int DBGridEh::defaultWidthFor(const ColumnEh *c) const
{
    const QFontMetrics tf(m_titleFont);
    int w = tf.horizontalAdvance(c->title()->caption()) + 12;
    const QFontMetrics cf(m_font);
    int chars = 10;
    if (Field *f = const_cast<ColumnEh *>(c)->field()) {
        switch (f->dataType()) {
        case DataType::Boolean: chars = 5; break;
        case DataType::SmallInt: case DataType::Word: chars = 6; break;
        case DataType::Integer: case DataType::LargeInt: chars = 10; break;
        case DataType::Date: chars = 10; break;
        case DataType::DateTime: chars = 19; break;
        // A declared size is held between 4 and 24 characters: 2 gives 4, 50 gives 24, and no size
        // at all gives 16.
        case DataType::WideString: chars = f->def().size > 0 ? qBound(4, f->def().size, 24) : 16; break;
        default: chars = 12; break;
        }
    }
    w = qMax(w, cf.horizontalAdvance(QLatin1Char('0')) * chars + 6);
    return w;
}

void DBGridEh::columnLayoutChanged()
{
    applyColumnLayout();
    invalidate();
}

void DBGridEh::applyColumnLayout()
{
    // Does two jobs: it stops a nested call, and it keeps columnWidthChangedByOperator() from
    // taking these resizes for the operator's and storing them.
    if (m_applyingLayout)
        return;
    m_applyingLayout = true;
    for (int i = 0; i < m_columns->count(); ++i) {
        ColumnEh *c = m_columns->at(i);
        setColumnHidden(i, !c->visible());
        m_header->resizeSection(i, c->width());
        m_frozen->horizontalHeader()->resizeSection(i, c->width());
    }
    m_applyingLayout = false;
    // Runs with the flag down, as fitColumns() raises and lowers it itself. The overlay comes last
    // because its width is the sum of the final section sizes.
    if (m_autoFit)
        fitColumns();
    updateFrozen();
}

void DBGridEh::fitColumns()
{
    // Columns marked for fitting share the room the others leave.
    QList<ColumnEh *> fit;
    int fixed = 0;
    for (ColumnEh *c : visibleColumns()) {
        if (c->autoFitColWidth())
            fit.append(c);
        else
            fixed += c->width();
    }
    if (fit.isEmpty())
        return;
    // A viewport of 500 with 200 taken by the others leaves 300, so two fitting columns get 150
    // each. Below 16 they stop shrinking, and the view may then need to scroll. Pixels left over
    // by the division stay unused.
    const int room = qMax(0, viewport()->width() - fixed);
    const int each = qMax(16, room / int(fit.size()));
    m_applyingLayout = true;
    for (ColumnEh *c : fit) {
        // Only the sections change; the columns keep their own widths, so the space is shared anew
        // from the same figures at the next resize.
        m_header->resizeSection(c->index(), each);
        m_frozen->horizontalHeader()->resizeSection(c->index(), each);
    }
    m_applyingLayout = false;
}

void DBGridEh::updateFrozen()
{
    if (!m_frozen)
        return;
    int n = 0;
    for (int i = 0; i < m_columns->count(); ++i) {
        ColumnEh *c = m_columns->at(i);
        // Hidden columns do not use up the count. Columns beyond it are hidden in the overlay,
        // while the main view keeps its copy of the frozen ones underneath.
        const bool frozen = c->visible() && n < m_frozenCols;
        if (frozen)
            ++n;
        m_frozen->setColumnHidden(i, !frozen);
    }
    m_frozen->setVisible(n > 0);
    updateFrozenGeometry();
}

void DBGridEh::updateFrozenGeometry()
{
    if (!m_frozen || !m_frozen->isVisible())
        return;
    // The overlay brings its own title row, so it starts at the frame and is taller than the
    // viewport by the title height. That puts its first row level with the grid's.
    const int hh = titlesShown() ? m_header->height() : 0;
    m_frozen->horizontalHeader()->setFixedHeight(hh);
    // Never wider than the viewport, even when the frozen columns together are.
    m_frozen->setGeometry(viewport()->x(), frameWidth(), qMin(frozenWidth(), viewport()->width()), viewport()->height() + hh);
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void DBGridEh::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_footer) { // none while the grid is being built
        if (m_footer->rows() > 0)
            m_footer->fitRowsAbove();
        m_footer->place();
        m_footer->alignRowsAbove();
    }
    // The far end is the first stop that shows the last column whole.
    const QList<int> stops = columnStops();
    if (stops.last() != horizontalScrollBar()->maximum())
        horizontalScrollBar()->setMaximum(stops.last());
    updateFrozenGeometry();
}

// Lists the scroll positions at which a column begins flush, in rising order. With widths 100, 80,
// 120 and 90, a viewport of 200 and nothing frozen, 190 pixels need scrolling and the stops are 0,
// 100, 180 and 300. With the first column frozen they are 0, 80 and 200.
QList<int> DBGridEh::columnStops() const
{
    // Scrolled by the widths of whole scrolling columns, the next one starts right at the
    // frozen edge (frozen columns lead the view's own sections).
    QList<int> stops{0};
    const int need = qMax(0, m_header->length() - viewport()->width());
    int n = 0, at = 0;
    for (ColumnEh *c : std::as_const(m_columns->m_columns)) {
        if (!c->visible())
            continue;
        if (n++ < m_frozenCols)
            continue;
        // Ends with the first stop that reaches the needed distance; scrolling further would only
        // add empty space on the right.
        if (at >= need)
            break;
        at += m_header->sectionSize(c->index());
        stops.append(at);
    }
    return stops;
}

void DBGridEh::snapHorizontal(int value)
{
    // Setting the bar below raises valueChanged again, which must not be snapped a second time.
    if (m_snapping)
        return;
    const QList<int> stops = columnStops();
    int target = value;
    if (!stops.contains(value)) {
        // Onwards to the next stop in the direction of travel.
        const auto next = std::lower_bound(stops.begin(), stops.end(), value);
        if (value > m_hValue)
            target = next == stops.end() ? stops.last() : *next;
        else
            target = next == stops.begin() ? stops.first() : *(next - 1);
    }
    // The settled position is remembered, not the requested one, since the next direction of
    // travel is judged from it.
    m_hValue = target;
    if (target == value)
        return;
    m_snapping = true;
    // The bar would cut the value down to its maximum, so the maximum is raised first.
    if (target > horizontalScrollBar()->maximum())
        horizontalScrollBar()->setMaximum(target);
    horizontalScrollBar()->setValue(target);
    m_snapping = false;
}

void DBGridEh::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // The shared room follows the viewport's width, so the fitted columns are sized before the
    // overlay is placed over them.
    if (m_autoFit)
        fitColumns();
    updateFrozenGeometry();
}

void DBGridEh::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // Noted before the base class scrolls, as that may move sideways to show a frozen column that
    // is already in view in the overlay.
    const int before = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (m_footer->rows() > 0) {
        // The view reckons with rows behind the footer: bring the row above it.
        const int rowH = qMax(1, defaultRowHeight());
        const int below = rowViewportPosition(index.row()) + rowHeight(index.row()) - (viewport()->height() - m_footer->rowsHeight());
        // The bar counts rows, so the hidden pixels are rounded up to whole ones: 25 pixels with
        // rows of 20 give (25 + 19) / 20 = 2.
        if (below > 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + (below + rowH - 1) / rowH);
    }
    if (!m_frozen->isVisible())
        return;
    if (!m_frozen->isColumnHidden(index.column())) {
        // A frozen column is always in view: keep the horizontal position.
        horizontalScrollBar()->setValue(before);
        return;
    }
    const int x = columnViewportPosition(index.column());
    const int fw = m_frozen->width();
    // The main view takes a cell beneath the overlay for visible. With an overlay 100 wide and the
    // cell at 70, it scrolls back 30, and snapHorizontal() then carries on to a stop at or before
    // that.
    if (x < fw)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fw - x));
}

QItemSelectionModel::SelectionFlags DBGridEh::selectionCommand(const QModelIndex &, const QEvent *) const
{
    // The current row is the selection; modifiers never toggle it away.
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

bool DBGridEh::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::ToolTip)
        return m_delegate->toolTip(this, static_cast<QHelpEvent *>(e));
    return QTableView::viewportEvent(e);
}

void DBGridEh::cellPressed(QMouseEvent *e, const QPoint &gridPos, bool dbl)
{
    // The position is in the grid's coordinates, headers included, as mouseCoord() expects. The
    // pressed button is added to the held ones so that its bit is set in the state.
    onMouseDown(this, e->button(), shiftStateOf(e->modifiers(), e->buttons() | e->button(), dbl), gridPos.x(), gridPos.y());
}

void DBGridEh::doubleClicked(QMouseEvent *e, const QPoint &gridPos)
{
    // The second press of a double click: the double-click event, then a press that
    // carries ssDouble.
    QPointer<DBGridEh> self(this);
    onDblClick(this);
    if (self)
        cellPressed(e, gridPos, true);
}

void DBGridEh::mousePressEvent(QMouseEvent *e)
{
    // The view moves the current index first; currentChanged makes it the current record.
    QTableView::mousePressEvent(e);
    // The position arrives relative to the viewport and is mapped to the grid, which adds the
    // offset of titles and indicator.
    cellPressed(e, viewport()->mapTo(this, e->position().toPoint()));
}

void DBGridEh::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    doubleClicked(e, viewport()->mapTo(this, e->position().toPoint()));
}

void DBGridEh::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    onKeyDown(this, key, shiftStateOf(e->modifiers()));
    // A key-down handler uses up the key by setting it to 0; the view then does not see it, so it
    // neither moves nor scrolls.
    if (key == 0) {
        e->accept();
        return;
    }
    // The view's own copy would overwrite what a key-down handler put on the clipboard;
    // the platform's grid copies nothing itself.
    if (e->matches(QKeySequence::Copy)) {
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DBGridEh::contextMenuEvent(QContextMenuEvent *e)
{
    if (!m_popup) {
        // Ignored, so that the request can go on to the parent widget, which may have a menu of
        // its own.
        e->ignore();
        return;
    }
    m_popup->popup(e->globalPos(), this);
    e->accept();
}

bool DBGridEh::eventFilter(QObject *o, QEvent *e)
{
    if (auto *vp = qobject_cast<QWidget *>(o)) {
        // The filter sits on a header's viewport, so the header itself is the parent. Events of
        // other watched objects go to the base class.
        auto *h = qobject_cast<QHeaderView *>(vp->parentWidget());
        if (h && (h == m_header || h == m_indicator || h == m_frozen->horizontalHeader()))
            return m_headerMouse->event(vp, h, e);
    }
    return QTableView::eventFilter(o, e);
}


// ---------------------------------------------------------------- footer rows

void DBGridEh::setFooterRowCount(int n)
{
    n = qMax(0, n);
    if (n == m_footer->rows())
        return;
    m_footer->setRows(n);
    // The footer takes its height from the data rows, so scroll range, footer position and overlay
    // have to be worked out again.
    updateGeometries();
}

void DBGridEh::setFooterFont(const Font &f)
{
    m_footerFont = f;
    m_footer->update();
}

QRect DBGridEh::footerCellRect(const ColumnEh *column, int row) const
{
    // Filled by the footer along with the result; this caller has no use for it.
    QRect whole;
    return m_footer->cell(column, row, whole);
}

int DBGridEh::footerRowCount() const
{
    return m_footer->rows();
}

// ---------------------------------------------------------------- saved layouts

QList<ColumnLayoutEh> DBGridEh::columnLayout() const
{
    QList<ColumnLayoutEh> out;
    for (ColumnEh *c : std::as_const(m_columns->m_columns))
        if (!c->fieldName().isEmpty())
            out.append(ColumnLayoutEh{c->fieldName(), c->width(), c->visible()});
    return out;
}

void DBGridEh::setColumnLayout(const QList<ColumnLayoutEh> &layout)
{
    // The columns named, each once, in the order given.
    QList<ColumnEh *> named;
    // Points into the caller's list, which stays unchanged for the length of this call. Entry k
    // belongs to named[k], and entries without a matching column drop out.
    QList<const ColumnLayoutEh *> entries;
    for (const ColumnLayoutEh &l : layout) {
        for (ColumnEh *c : std::as_const(m_columns->m_columns)) {
            // A column already taken is passed over, so when two columns show the same field, a
            // second entry with that name gets the second one.
            if (!named.contains(c) && !l.fieldName.isEmpty() && c->fieldName().compare(l.fieldName, Qt::CaseInsensitive) == 0) {
                named.append(c);
                entries.append(&l);
                break;
            }
        }
    }
    // They take the places the named columns hold now; the others keep theirs.
    QList<ColumnEh *> order = m_columns->m_columns;
    for (int i = 0, k = 0; i < order.size(); ++i)
        if (named.contains(order[i]))
            order[i] = named[k++];
    for (int i = 0; i < order.size(); ++i)
        if (m_columns->at(i) != order[i])
            m_columns->move(m_columns->indexOf(order[i]), i);
    for (int k = 0; k < named.size(); ++k) {
        // A negative width leaves the column's width as it is, while visibility is set in either
        // case.
        if (entries[k]->width >= 0)
            named[k]->setWidth(entries[k]->width);
        named[k]->setVisible(entries[k]->visible);
    }
}

} // namespace plat
