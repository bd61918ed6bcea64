/*
 * Holds one grid column's settings and turns field values into the text, tick state, font and
 * alignment of its cells. Setters store a value and report through changed(), which asks the grid
 * either to invalidate or to redo its column layout. Reads go through field(), cached per grid
 * generation, and then textFor() or checkStateFor(), which answer with a blank or unticked result
 * on a DataError. A null m_grid means the column has left its grid, and methods that need the grid
 * then do nothing or return a neutral value.
 */
#include "platform/ui/DBGridEh.h"

#include "platform/data/DataSet.h"
#include "platform/data/StringList.h"

namespace plat {

namespace {

// Guarded field reads: a painted cell never takes the grid down.
template<class F>
auto guarded(F &&f, decltype(f()) fallback) -> decltype(f())
{
    try {
        return f();
    } catch (const DataError &) {
        // Only DataError ends here; other exceptions still reach the caller.
        return fallback;
    }
}

} // namespace

ColumnEh::ColumnEh(DBGridEh *grid)
    : QObject(grid), m_grid(grid), m_keyList(new StringList(this)), m_pickList(new StringList(this))
{
    // The grid is read at once, so a column needs a non-null grid to be built.
    m_title.m_button = grid->m_defaultTitleButton;
    connect(m_keyList, &StringList::changed, this, [this] { changed(); });
    connect(m_pickList, &StringList::changed, this, [this] { changed(); });
}

ColumnEh::~ColumnEh()
{
    // m_grid is null once detach() or clear() has dropped the column, so it is not taken out
    // twice.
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
    // Clearing the stamp makes the next field() call look the new name up; this relies on the
    // grid's generation not being 0.
    m_fieldGeneration = 0;
    changed();
}

Field *ColumnEh::field() const
{
    if (!m_grid)
        return nullptr;
    // A failed lookup is cached too: an unknown name stays null until the grid's generation or the
    // field name changes.
    if (m_fieldGeneration != m_grid->m_generation) {
        m_fieldGeneration = m_grid->m_generation;
        DataSet *ds = m_grid->dataSet();
        m_field = (ds && !m_fieldName.isEmpty()) ? ds->findField(m_fieldName) : nullptr;
    }
    return m_field;
}

int ColumnEh::width() const
{
    // A negative m_width means no width was set, so the grid's default applies.
    return m_width >= 0 ? m_width : (m_grid ? m_grid->defaultWidthFor(this) : 64);
}

void ColumnEh::setWidth(int w)
{
    // Negative input must not bring back the "not set" state: setWidth(-5) stores 0, a zero-width
    // column.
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
    // The field's type decides, not the text shown, so an Integer code translated to a caption is
    // still right-aligned unless an alignment was set.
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
    // Vertical flags are dropped: AlignRight | AlignVCenter is stored as AlignRight.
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
    // The order sets the precedence: check boxes win over images, and images over a pick list. A
    // key list alone leaves the column Plain.
    if (m_checkboxes)
        return ColumnKind::CheckBox;
    if (m_images)
        return ColumnKind::ImageList;
    if (!m_pickList->isEmpty())
        return m_keyList->isEmpty() ? ColumnKind::PickList : ColumnKind::KeyPickList;
    return ColumnKind::Plain;
}

bool ColumnEh::showsNumber() const
{
    const Field *f = field();
    return kind() == ColumnKind::Plain && f && isNumeric(f->dataType());
}

QString ColumnEh::textFor(const Field *f, int recNo) const
{
    // Record numbers start at 1, so the -1 that getColCellParams() uses for no current record
    // gives an empty text.
    if (!f || recNo < 1)
        return QString();
    return guarded([&] {
        if (!m_keyList->isEmpty() && !m_pickList->isEmpty()) {
            const Variant v = f->valueAt(recNo);
            if (v.isNullOrEmpty())
                return QString();
            // The code's caption; a code without one shows nothing.
            const int k = m_keyList->indexOf(v.toString());
            // Keys and captions pair by position: with keys 0, 1 and captions No, Yes the value 1
            // shows Yes. A third key without a third caption shows nothing.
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
            // With keys Y, N the value Y is ticked, N unticked and X grayed. Null or empty values
            // were already answered as unticked.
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
    // A font the caller has already set is kept; only a default one is replaced by the column's.
    if (params.font == Font())
        params.font = font();
    params.alignment = alignment();
    // Called last, so a handler sees the values filled in above.
    onGetCellParams(this, editMode, params);
}

ColumnFooterEh *ColumnEh::footer(int row)
{
    if (row < 0)
        return nullptr;
    // Asking for a row creates it and the rows before it: footer(2) on a column without footers
    // makes rows 0 to 2. footerText() creates none.
    while (int(m_footers.size()) <= row)
        m_footers.emplace_back(ColumnFooterEh(this));
    return &m_footers[size_t(row)];
}

QString ColumnEh::footerText(int row) const
{
    return (row >= 0 && row < int(m_footers.size())) ? m_footers[size_t(row)].text() : QString();
}

} // namespace plat
