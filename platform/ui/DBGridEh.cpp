#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>

#include <optional>

namespace plat {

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

namespace {

const QColor kFixedFace(0xF0, 0xF0, 0xF0);
const QColor kLine(0xC0, 0xC0, 0xC0);

void drawFixedCell(QPainter *p, const QRect &r, bool threeD, bool pressed = false)
{
    p->fillRect(r, kFixedFace);
    if (threeD) {
        p->setPen(pressed ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        p->setPen(pressed ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    } else {
        p->setPen(kLine);
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
    }
}

// Guarded field reads: a painted cell never takes the grid down.
template<class F>
auto guarded(F &&f, decltype(f()) fallback) -> decltype(f())
{
    try {
        return f();
    } catch (const DataError &) {
        return fallback;
    }
}

} // namespace

// ---------------------------------------------------------------- header (title row)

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

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        ColumnEh *c = m_grid->m_columns->at(logical);
        if (!c)
            return;
        p->save();
        drawFixedCell(p, rect, m_grid->m_optionsEh & dghFixed3D, pressed == logical);
        QRect text = rect.adjusted(3, 1, -3, -1);
        const SortMarker m = c->title()->sortMarker();
        if (m != SortMarker::None) {
            // The marker sits at the right edge; the caption keeps the rest.
            const int s = 7;
            const QPoint mid(text.right() - s / 2, rect.center().y());
            text.setRight(text.right() - s - 3);
            QPolygon tri;
            if (m == SortMarker::Up)
                tri << QPoint(mid.x() - s / 2, mid.y() + 2) << QPoint(mid.x() + s / 2, mid.y() + 2) << QPoint(mid.x(), mid.y() - 3);
            else
                tri << QPoint(mid.x() - s / 2, mid.y() - 2) << QPoint(mid.x() + s / 2, mid.y() - 2) << QPoint(mid.x(), mid.y() + 3);
            p->setRenderHint(QPainter::Antialiasing, true);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0x40, 0x40, 0x40));
            p->drawPolygon(tri);
            p->setRenderHint(QPainter::Antialiasing, false);
        }
        p->setFont(m_grid->m_titleFont);
        p->setPen(m_grid->m_titleFont.color());
        const Qt::Alignment h = c->title()->alignment() & Qt::AlignHorizontal_Mask;
        p->setClipRect(text);
        p->drawText(text, int(h | Qt::AlignVCenter), c->title()->caption());
        p->restore();
    }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- row indicator

class DBGridEh::Indicator : public QHeaderView {
public:
    Indicator(DBGridEh *grid, QWidget *parent) : QHeaderView(Qt::Vertical, parent), m_grid(grid)
    {
        setSectionsClickable(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }
    QSize sizeHint() const override { return QSize(12, QHeaderView::sizeHint().height()); }

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        p->save();
        drawFixedCell(p, rect, m_grid->m_optionsEh & dghFixed3D);
        if (logical == m_grid->currentIndex().row()) {
            const QPoint c = rect.center();
            QPolygon tri;
            tri << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4) << QPoint(c.x() + 2, c.y());
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            p->drawPolygon(tri);
        }
        p->restore();
    }
    // Section texts would cost a model call per row; the indicator has none.
    QSize sectionSizeFromContents(int) const override { return QSize(12, m_grid->defaultRowHeight()); }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- cell delegate

class DBGridEh::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGridEh *grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        GridDrawState st = 0;
        if (opt.state & QStyle::State_Selected)
            st |= gdSelected;
        if (index == m_grid->currentIndex())
            st |= gdFocused;
        m_grid->paintCell(p, opt.rect, index.column(), index.row(), st);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(64, m_grid->defaultRowHeight());
    }
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- frozen overlay

class DBGridEh::FrozenView : public QTableView {
public:
    explicit FrozenView(DBGridEh *grid) : QTableView(grid), m_grid(grid)
    {
        setFocusPolicy(Qt::NoFocus);
        setHorizontalHeader(new Header(grid, this));
        verticalHeader()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setAutoScroll(false);
        setWordWrap(false);
        setCornerButtonEnabled(false);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        QTableView::mousePressEvent(e);
        m_grid->setFocus(Qt::MouseFocusReason);
        m_grid->cellPressed(e, viewport()->mapTo(m_grid, e->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        QTableView::mouseDoubleClickEvent(e);
        m_grid->doubleClicked(e, viewport()->mapTo(m_grid, e->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent *) override {}
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The overlay's viewport lies exactly over the grid's: same coordinates.
        QContextMenuEvent forwarded(e->reason(), e->pos(), e->globalPos(), e->modifiers());
        QApplication::sendEvent(m_grid->viewport(), &forwarded);
    }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &, const QEvent *) const override
    {
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    void wheelEvent(QWheelEvent *e) override { QApplication::sendEvent(m_grid->viewport(), e); }

private:
    DBGridEh *m_grid;
};

// ---------------------------------------------------------------- column title

void ColumnTitleEh::setCaption(const QString &s)
{
    if (s == m_caption)
        return;
    m_caption = s;
    m_column->changed();
}

void ColumnTitleEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    m_column->changed();
}

void ColumnTitleEh::setSortMarker(SortMarker m)
{
    if (m == m_marker)
        return;
    m_marker = m;
    m_column->changed();
}

void ColumnTitleEh::setTitleButton(bool on)
{
    m_button = on;
    m_column->changed();
}

// ---------------------------------------------------------------- column

ColumnEh::ColumnEh(DBGridEh *grid)
    : QObject(grid), m_grid(grid), m_keyList(new StringList(this)), m_pickList(new StringList(this))
{
    m_title.m_button = grid->m_defaultTitleButton;
    connect(m_keyList, &StringList::changed, this, [this] { changed(); });
    connect(m_pickList, &StringList::changed, this, [this] { changed(); });
}

ColumnEh::~ColumnEh()
{
    if (m_grid)
        m_grid->m_columns->detach(this);
}

DBGridColumnsEh *ColumnEh::collection() const
{
    return m_grid ? m_grid->m_columns : nullptr;
}

void ColumnEh::changed(bool layout)
{
    if (!m_grid)
        return;
    if (layout)
        m_grid->columnLayoutChanged();
    else
        m_grid->invalidate();
}

void ColumnEh::setFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_fieldGeneration = 0;
    changed();
}

Field *ColumnEh::field() const
{
    if (!m_grid)
        return nullptr;
    if (m_fieldGeneration != m_grid->m_generation) {
        m_fieldGeneration = m_grid->m_generation;
        DataSet *ds = m_grid->dataSet();
        m_field = (ds && !m_fieldName.isEmpty()) ? ds->findField(m_fieldName) : nullptr;
    }
    return m_field;
}

int ColumnEh::width() const
{
    return m_width >= 0 ? m_width : (m_grid ? m_grid->defaultWidthFor(this) : 64);
}

void ColumnEh::setWidth(int w)
{
    w = qMax(0, w);
    if (w == m_width)
        return;
    m_width = w;
    changed(true);
}

Qt::Alignment ColumnEh::alignment() const
{
    if (m_alignmentSet)
        return m_alignment;
    if (const Field *f = field()) {
        switch (f->dataType()) {
        case DataType::SmallInt: case DataType::Integer: case DataType::LargeInt: case DataType::Word:
        case DataType::Float: case DataType::Currency: case DataType::BCD:
            return Qt::AlignRight;
        default:
            break;
        }
    }
    return m_alignment;
}

void ColumnEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a & Qt::AlignHorizontal_Mask;
    m_alignmentSet = true;
    changed();
}

void ColumnEh::setWordWrap(bool on)
{
    m_wordWrap = on;
    changed();
}

void ColumnEh::setCheckboxes(bool on)
{
    m_checkboxes = on;
    changed();
}

void ColumnEh::setAutoFitColWidth(bool on)
{
    m_autoFit = on;
    changed(true);
}

int ColumnEh::index() const
{
    return m_grid ? m_grid->m_columns->indexOf(this) : -1;
}

void ColumnEh::setIndex(int i)
{
    if (!m_grid)
        return;
    DBGridColumnsEh *cols = m_grid->m_columns;
    if (i < 0 || i >= cols->count())
        return;
    cols->move(index(), i);
}

void ColumnEh::setVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    changed(true);
}

Font ColumnEh::font() const
{
    return m_hasFont ? m_font : (m_grid ? m_grid->m_font : Font());
}

void ColumnEh::setFont(const Font &f)
{
    m_font = f;
    m_hasFont = true;
    changed();
}

void ColumnEh::setImageList(ImageList *il)
{
    m_images = il;
    changed();
}

ColumnKind ColumnEh::kind() const
{
    if (m_checkboxes)
        return ColumnKind::CheckBox;
    if (m_images)
        return ColumnKind::ImageList;
    if (!m_pickList->isEmpty())
        return m_keyList->isEmpty() ? ColumnKind::PickList : ColumnKind::KeyPickList;
    return ColumnKind::Plain;
}

QString ColumnEh::textFor(const Field *f, int recNo) const
{
    if (!f || recNo < 1)
        return QString();
    return guarded([&] {
        if (!m_keyList->isEmpty() && !m_pickList->isEmpty()) {
            const Variant v = f->valueAt(recNo);
            if (v.isNullOrEmpty())
                return QString();
            // The code's caption; a code without one shows nothing.
            const int k = m_keyList->indexOf(v.toString());
            return (k >= 0 && k < m_pickList->count()) ? m_pickList->at(k) : QString();
        }
        return f->displayTextAt(recNo);
    }, QString());
}

CheckBoxState ColumnEh::checkStateFor(const Field *f, int recNo) const
{
    if (!f || recNo < 1)
        return CheckBoxState::Unchecked;
    return guarded([&] {
        const Variant v = f->valueAt(recNo);
        if (v.isNullOrEmpty())
            return CheckBoxState::Unchecked;
        // With a key list its first entry is the ticked value, the second the unticked.
        if (!m_keyList->isEmpty()) {
            const int k = m_keyList->indexOf(v.toString());
            return k == 0 ? CheckBoxState::Checked : k == 1 ? CheckBoxState::Unchecked : CheckBoxState::Grayed;
        }
        return v.toBool() ? CheckBoxState::Checked : CheckBoxState::Unchecked;
    }, CheckBoxState::Unchecked);
}

QString ColumnEh::displayTextAt(int recNo) const
{
    return textFor(field(), recNo);
}

QString ColumnEh::displayText() const
{
    DataSet *ds = m_grid ? m_grid->dataSet() : nullptr;
    if (!ds || !ds->active() || ds->isEmpty())
        return QString();
    return textFor(field(), ds->recNo());
}

void ColumnEh::getColCellParams(bool editMode, ColCellParamsEh &params)
{
    DataSet *ds = m_grid ? m_grid->dataSet() : nullptr;
    const int recNo = (ds && ds->active() && !ds->isEmpty()) ? ds->recNo() : -1;
    const Field *f = field();
    params.col = index();
    params.row = recNo;
    params.text = textFor(f, recNo);
    // Only check-box cells have a state; reading one for text would convert every cell.
    params.checkboxState = m_checkboxes ? checkStateFor(f, recNo) : CheckBoxState::Unchecked;
    if (params.font == Font())
        params.font = font();
    params.alignment = alignment();
    onGetCellParams(this, editMode, params);
}

// ---------------------------------------------------------------- collection

DBGridColumnsEh::DBGridColumnsEh(DBGridEh *grid) : QObject(grid), m_grid(grid) {}

ColumnEh *DBGridColumnsEh::add()
{
    return insertColumn(count(), true);
}

ColumnEh *DBGridColumnsEh::insert(int index)
{
    return insertColumn(qBound(0, index, count()), true);
}

ColumnEh *DBGridColumnsEh::insertColumn(int index, bool byCode)
{
    if (byCode)
        m_default = false;
    DBGridModel *m = m_grid->m_model;
    m->beginInsertColumns(QModelIndex(), index, index);
    auto *c = new ColumnEh(m_grid);
    m_columns.insert(index, c);
    m->endInsertColumns();
    m_grid->columnLayoutChanged();
    return c;
}

void DBGridColumnsEh::detach(ColumnEh *c)
{
    const int i = m_columns.indexOf(c);
    if (i < 0)
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), i, i);
    m_columns.removeAt(i);
    m->endRemoveColumns();
    c->m_grid = nullptr;
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::remove(ColumnEh *c)
{
    if (m_columns.contains(c)) {
        m_default = false;
        delete c;
    }
}

void DBGridColumnsEh::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    DBGridModel *m = m_grid->m_model;
    // Qt's destination is the position before which the column lands.
    m->beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_columns.move(from, to);
    m->endMoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::clear()
{
    if (m_columns.isEmpty())
        return;
    DBGridModel *m = m_grid->m_model;
    m->beginRemoveColumns(QModelIndex(), 0, count() - 1);
    const QList<ColumnEh *> old = m_columns;
    m_columns.clear();
    for (ColumnEh *c : old) {
        c->m_grid = nullptr;
        delete c;
    }
    m->endRemoveColumns();
    m_grid->columnLayoutChanged();
}

void DBGridColumnsEh::rebuildDefault()
{
    clear();
    m_default = true;
    DataSet *ds = m_grid->dataSet();
    if (!ds || !ds->active())
        return;
    for (int i = 0; i < ds->fieldCount(); ++i) {
        Field *f = ds->field(i);
        if (!f || !f->visible())
            continue;
        ColumnEh *c = insertColumn(count(), false);
        c->m_fieldName = f->fieldName();
        c->m_fieldGeneration = 0; // the view may have asked for the field before it had a name
        c->m_title.m_caption = f->displayLabel();
    }
    m_grid->columnLayoutChanged();
}

// ---------------------------------------------------------------- model

DBGridModel::DBGridModel(DBGridEh *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->m_columns->count();
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    ColumnEh *c = m_grid->m_columns->at(index.column());
    DataSet *ds = m_grid->dataSet();
    if (!c || !ds || !ds->active() || index.row() >= ds->recordCount())
        return QVariant();
    const int recNo = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return c->displayTextAt(recNo);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c->alignment() | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        if (c->kind() != ColumnKind::CheckBox)
            return QVariant();
        return c->checkStateFor(c->field(), recNo) == CheckBoxState::Checked ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal)
        return QVariant();
    ColumnEh *c = m_grid->m_columns->at(section);
    if (!c)
        return QVariant();
    if (role == Qt::DisplayRole)
        return c->title()->caption();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c->title()->alignment() | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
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
{
    installFontSubstitutions();
    m_font = Font(QWidget::font());
    m_titleFont = m_font;
    m_footerFont = m_font;
    m_idleCanvas = Canvas(nullptr, m_font);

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
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(m_delegate);
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setMinimumSectionSize(4);
    m_frozen->verticalHeader()->setDefaultSectionSize(defaultRowHeight());
    m_frozen->setPalette(pal);
    m_frozen->hide();
    viewport()->stackUnder(m_frozen);

    for (QHeaderView *h : {static_cast<QHeaderView *>(m_header), m_frozen->horizontalHeader(), static_cast<QHeaderView *>(m_indicator)})
        h->viewport()->installEventFilter(this);

    // Hiding a section reports it resized to 0; that is no width of the column's.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_applyingLayout || size == 0)
            return;
        if (ColumnEh *c = m_columns->at(logical)) {
            c->m_width = size;
            m_applyingLayout = true;
            m_frozen->horizontalHeader()->resizeSection(logical, size);
            m_applyingLayout = false;
            updateFrozenGeometry();
        }
    });
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_applyingLayout || size == 0)
            return;
        if (ColumnEh *c = m_columns->at(logical)) {
            c->m_width = size;
            m_applyingLayout = true;
            m_header->resizeSection(logical, size);
            m_applyingLayout = false;
            updateFrozenGeometry();
        }
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The overlay's range can lag behind (hidden, not laid out): catch up when it grows.
    connect(m_frozen->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    setOptions(m_options);
}

DBGridEh::~DBGridEh()
{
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
    for (const auto &l : std::as_const(m_links))
        disconnect(l);
    m_links.clear();
    m_source = ds;
    if (ds) {
        m_links << connect(ds, &DataSource::dataChanged, this, &DBGridEh::onDataChanged);
        m_links << connect(ds, &DataSource::dataSetChanged, this, &DBGridEh::onDataChanged);
        m_links << connect(ds, &DataSource::recordChanged, this, &DBGridEh::onRecordChanged);
        m_links << connect(ds, &DataSource::fieldsChanged, this, &DBGridEh::onFieldsChanged);
        m_links << connect(ds, &QObject::destroyed, this, &DBGridEh::onDataChanged);
    }
    onDataChanged();
}

void DBGridEh::onDataChanged()
{
    ++m_generation;
    if (m_columns->isDefault()) {
        // The view's current row is stale until the reset below: removing the columns moves
        // the view's current cell, which must not move the data set's record.
        const bool syncing = m_syncing;
        m_syncing = true;
        m_columns->rebuildDefault();
        m_syncing = syncing;
    }
    resetModel();
}

void DBGridEh::resetModel()
{
    m_model->beginResetModel();
    DataSet *ds = dataSet();
    m_model->m_rows = (ds && ds->active()) ? ds->recordCount() : 0;
    m_model->endResetModel();
    applyColumnLayout();
    syncCurrentFromDataSet();
}

void DBGridEh::onRecordChanged()
{
    syncCurrentFromDataSet();
}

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
    const int row = ds->recNo() - 1;
    if (row < 0 || row >= m_model->m_rows)
        return;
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
        QTimer::singleShot(0, this, [this] {
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        });
    }
}

void DBGridEh::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (previous.row() != current.row()) {
        m_indicator->viewport()->update();
        if (m_frozen->isVisible())
            m_frozen->viewport()->update();
    }
    if (m_syncing || !current.isValid())
        return;
    DataSet *ds = dataSet();
    if (ds && ds->active() && ds->recNo() != current.row() + 1)
        ds->setRecNo(current.row() + 1);
}

void DBGridEh::setFrozenCols(int n)
{
    n = qMax(0, n);
    if (n == m_frozenCols)
        return;
    m_frozenCols = n;
    updateFrozen();
}

void DBGridEh::setOptions(unsigned o)
{
    m_options = o;
    m_header->setVisible(o & dgTitles);
    m_frozen->horizontalHeader()->setVisible(o & dgTitles);
    m_indicator->setVisible(o & dgIndicator);
    const auto mode = (o & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    m_header->setSectionResizeMode(mode);
    m_frozen->horizontalHeader()->setSectionResizeMode(mode);
    setShowGrid(o & (dgColLines | dgRowLines));
    m_frozen->setShowGrid(o & (dgColLines | dgRowLines));
    setTabKeyNavigation(o & dgTabs);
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
    h = qMax(4, h);
    m_indicator->setDefaultSectionSize(h);
    if (m_frozen)
        m_frozen->verticalHeader()->setDefaultSectionSize(h);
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
    updateGeometries();
    invalidate();
}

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
        w += m_header->sectionSize(c->index());
        ++n;
    }
    return w;
}

GridCoord DBGridEh::mouseCoord(int x, int y) const
{
    GridCoord out;
    const QPoint p(x, y);
    const QRect vp = viewport()->geometry();
    // Row
    if (titlesShown() && p.y() >= m_header->geometry().top() && p.y() <= m_header->geometry().bottom()) {
        out.y = 0;
    } else if (p.y() >= vp.top() && p.y() <= vp.bottom()) {
        const int r = rowAt(p.y() - vp.top());
        out.y = r < 0 ? -1 : titleOffset() + r;
    }
    // Column
    int logical = -1;
    if (indicatorShown() && p.x() >= m_indicator->geometry().left() && p.x() <= m_indicator->geometry().right()) {
        out.x = 0;
    } else if (p.x() >= vp.left() && p.x() <= vp.right()) {
        const int vx = p.x() - vp.left();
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
        const int pos = frozen ? m_frozen->columnViewportPosition(logical) : columnViewportPosition(logical);
        colRect = QRect(vp.left() + pos, 0, columnWidth(logical), 1);
    }
    return QRect(colRect.left(), rowRect.top(), colRect.width(), rowRect.height()).intersected(rect());
}

void DBGridEh::invalidate()
{
    viewport()->update();
    m_header->viewport()->update();
    m_indicator->viewport()->update();
    if (m_frozen) {
        m_frozen->viewport()->update();
        m_frozen->horizontalHeader()->viewport()->update();
    }
}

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
    const int room = qMax(0, viewport()->width() - fixed);
    const int each = qMax(16, room / int(fit.size()));
    m_applyingLayout = true;
    for (ColumnEh *c : fit) {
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
    const int hh = titlesShown() ? m_header->height() : 0;
    m_frozen->horizontalHeader()->setFixedHeight(hh);
    m_frozen->setGeometry(viewport()->x(), frameWidth(), qMin(frozenWidth(), viewport()->width()), viewport()->height() + hh);
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void DBGridEh::updateGeometries()
{
    QTableView::updateGeometries();
    updateFrozenGeometry();
}

void DBGridEh::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    if (m_autoFit)
        fitColumns();
    updateFrozenGeometry();
}

void DBGridEh::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int before = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!m_frozen->isVisible())
        return;
    if (!m_frozen->isColumnHidden(index.column())) {
        // A frozen column is always in view: keep the horizontal position.
        horizontalScrollBar()->setValue(before);
        return;
    }
    const int x = columnViewportPosition(index.column());
    const int fw = m_frozen->width();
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
    // Hover and tool-tip lookups would ask the model per row under the pointer only;
    // nothing to do for them here.
    return QTableView::viewportEvent(e);
}

void DBGridEh::cellPressed(QMouseEvent *e, const QPoint &gridPos, bool dbl)
{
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
        e->ignore();
        return;
    }
    m_popup->popup(e->globalPos(), this);
    e->accept();
}

bool DBGridEh::eventFilter(QObject *o, QEvent *e)
{
    if (auto *vp = qobject_cast<QWidget *>(o)) {
        auto *h = qobject_cast<QHeaderView *>(vp->parentWidget());
        if (h && (h == m_header || h == m_indicator || h == m_frozen->horizontalHeader()))
            return headerEvent(vp, h, e);
    }
    return QTableView::eventFilter(o, e);
}

bool DBGridEh::headerEvent(QWidget *vp, QHeaderView *h, QEvent *e)
{
    const auto type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *me = static_cast<QMouseEvent *>(e);
    const QPoint local = me->position().toPoint();
    const QPoint gridPos = vp->mapTo(this, local);

    if (h == m_indicator) {
        if (type == QEvent::MouseButtonDblClick) {
            doubleClicked(me, gridPos);
            return true;
        }
        if (type != QEvent::MouseButtonPress)
            return true;
        setFocus(Qt::MouseFocusReason);
        const int row = m_indicator->logicalIndexAt(local.y());
        if (row >= 0) {
            const int col = qMax(0, selectedIndex());
            selectionModel()->setCurrentIndex(m_model->index(row, col), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        cellPressed(me, gridPos);
        return true;
    }

    // Title row. Presses near a section edge resize; the rest are title clicks.
    const int logical = h->logicalIndexAt(local.x());
    const bool onEdge = [&] {
        if (!(m_options & dgColumnResize) || logical < 0)
            return false;
        const int left = h->sectionViewportPosition(logical);
        const int right = left + h->sectionSize(logical);
        const int grip = 4;
        return local.x() >= right - grip || (local.x() <= left + grip && logical != h->logicalIndex(0));
    }();
    if (type == QEvent::MouseButtonDblClick) {
        if (onEdge)
            return false;
        doubleClicked(me, gridPos);
        return true;
    }
    if (type == QEvent::MouseButtonPress) {
        if (onEdge)
            return false;
        setFocus(Qt::MouseFocusReason);
        m_pressedSection = logical;
        m_pressedHeader = h;
        if (ColumnEh *c = m_columns->at(logical); c && c->title()->titleButton() && me->button() == Qt::LeftButton) {
            static_cast<Header *>(h)->pressed = logical;
            h->viewport()->update();
        }
        cellPressed(me, gridPos);
        return true;
    }
    // Release
    if (m_pressedHeader != h || m_pressedSection < 0) {
        m_pressedSection = -1;
        return false;
    }
    const int pressed = m_pressedSection;
    m_pressedSection = -1;
    m_pressedHeader = nullptr;
    static_cast<Header *>(h)->pressed = -1;
    h->viewport()->update();
    if (me->button() != Qt::LeftButton || logical != pressed)
        return true;
    QPointer<ColumnEh> c = m_columns->at(logical);
    if (!c)
        return true;
    if (c->title()->titleButton())
        onTitleBtnClick(this, logical, c);
    if (c)
        onTitleClick(this, c);
    return true;
}

void DBGridEh::paintCell(QPainter *p, const QRect &rect, int column, int row, GridDrawState state)
{
    ColumnEh *col = m_columns->at(column);
    if (!col)
        return;
    DataSet *ds = dataSet();
    const int recNo = row + 1;
    std::optional<PaintRecordScope> scope;
    const bool hasRecord = ds && ds->active() && recNo <= ds->recordCount();
    if (hasRecord)
        scope.emplace(*ds, recNo);

    const bool gridFocused = hasFocus() || (m_frozen && m_frozen->hasFocus());
    ColCellParamsEh params;
    params.state = state;
    params.font = col->font();
    if (state & gdSelected) {
        params.background = gridFocused ? palette().color(QPalette::Active, QPalette::Highlight) : QColor(0xE0, 0xE0, 0xE0);
        if (gridFocused)
            params.font.setColor(palette().color(QPalette::Active, QPalette::HighlightedText));
    } else {
        params.background = Qt::white;
    }
    if (hasRecord) {
        // The grid's event chooses font and background first, then the column's.
        onGetCellParams(this, col, params.font, params.background, state);
        col->getColCellParams(false, params);
    }

    Canvas canvas(p, params.font);
    canvas.setBrushColor(params.background);
    Canvas *saved = m_canvas;
    m_canvas = &canvas;
    struct Restore {
        Canvas *&slot;
        Canvas *value;
        ~Restore() { slot = value; }
    } restore{m_canvas, saved};

    if (m_defaultDrawing) {
        canvas.fillRect(rect);
        if (hasRecord) {
            if (col->kind() == ColumnKind::CheckBox) {
                const int bw = rect.width() < 13 ? rect.width() : 13;
                const int bh = rect.height() < 13 ? rect.height() : 13;
                const int left = rect.width() < 13 ? rect.left() : rect.left() + rect.width() / 2 - 6;
                const int top = rect.height() < 13 ? rect.top() : rect.top() + rect.height() / 2 - 6;
                canvas.drawCheckBox(QRect(left, top, bw, bh), params.checkboxState, true, m_flat);
            } else if (col->kind() == ColumnKind::ImageList) {
                if (ImageList *il = col->imageList()) {
                    bool ok = false;
                    const int i = params.text.toInt(&ok);
                    const QPixmap pm = ok ? il->pixmap(i) : QPixmap();
                    if (!pm.isNull())
                        p->drawPixmap(rect.left() + (rect.width() - pm.width()) / 2, rect.top() + (rect.height() - pm.height()) / 2, pm);
                }
            } else {
                const int flags = int(params.alignment & Qt::AlignHorizontal_Mask)
                                  | (col->wordWrap() ? int(Qt::AlignTop | Qt::TextWordWrap) : int(Qt::AlignVCenter));
                canvas.drawText(rect.adjusted(2, 1, -2, -1), params.text, flags);
            }
        }
    }
    if (hasRecord)
        onDrawColumnCell(this, rect, column, col, state);
    if ((state & gdFocused) && (m_optionsEh & dghHighlightFocus) && gridFocused) {
        p->save();
        QPen pen(QColor(0x20, 0x20, 0x20));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.adjusted(0, 0, -1, -1));
        p->restore();
    }
}

} // namespace plat
