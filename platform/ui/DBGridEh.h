#pragma once
// The data-aware grid: a QTableView over a DataSource through a model adapter, with
// columns (ColumnEh) bound to fields by name, a title row of buttons with sort markers,
// a row indicator showing the current row, frozen columns in an overlay view, and the
// events a list window hooks: cell parameters and cell drawing (raised with the painted
// record as the data set's active record), title and title-button clicks, mouse presses
// (raised after the clicked row became the current record), double click and key down.
//
// Cell coordinates (mouseCoord) count the row indicator as column 0 when it is shown and
// the title row as row 0 when it is shown; data columns follow in visible order and data
// rows are y = titleOffset() + (record number - 1). A point on no cell gives -1.
//
// Horizontal scrolling moves by whole columns: the first scrolling column in view always
// starts at the frozen columns' edge, and the far end shows the last column whole. A cell
// whose text is cut shows its whole text as a tool tip.
//
// Painting touches only the rows in view: rows have one height, and no work is done per
// record outside the viewport, so a screen costs the same for ten rows or a million.

#include "platform/data/DataSet.h"
#include "platform/ui/Event.h"
#include "platform/ui/Graphics.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <deque>
#include <exception>
#include <memory>

class QHelpEvent;

namespace plat {

class DataSet;
class DataSource;
class Field;
class ImageList;
class PopupMenu;
class StringList;
class DBGridEh;
class DBGridColumnsEh;
class ColumnEh;

enum class SortMarker { None, Down, Up }; // Up: ascending, Down: descending

// What a column shows; derived from its settings (see ColumnEh::kind).
enum class ColumnKind { Plain, PickList, KeyPickList, Lookup, CheckBox, ImageList };

enum GridDrawStateFlag : unsigned { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };
using GridDrawState = unsigned;

// Held modifiers and mouse buttons of an input event.
enum ShiftStateFlag : unsigned {
    ssShift = 1u << 0, ssAlt = 1u << 1, ssCtrl = 1u << 2,
    ssLeft = 1u << 3, ssRight = 1u << 4, ssMiddle = 1u << 5, ssDouble = 1u << 6,
};
using ShiftState = unsigned;
ShiftState shiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton, bool dbl = false);

enum GridOption : unsigned {
    dgEditing = 1u << 0, dgTitles = 1u << 1, dgIndicator = 1u << 2, dgColumnResize = 1u << 3,
    dgColLines = 1u << 4, dgRowLines = 1u << 5, dgTabs = 1u << 6, dgRowSelect = 1u << 7,
    dgAlwaysShowSelection = 1u << 8, dgConfirmDelete = 1u << 9, dgCancelOnExit = 1u << 10,
};
enum GridOptionEh : unsigned {
    dghFixed3D = 1u << 0, dghFrozen3D = 1u << 1, dghData3D = 1u << 2, dghHighlightFocus = 1u << 3,
    dghClearSelection = 1u << 4, dghRowHighlight = 1u << 5,
};

struct GridCoord {
    int x = -1;
    int y = -1;
};

// The parameters of one cell as the column computes them for the painted record; the
// cell-parameter events may change any of them.
struct ColCellParamsEh {
    Font font;
    QColor background = Qt::white;
    GridDrawState state = 0;
    QString text;
    CheckBoxState checkboxState = CheckBoxState::Unchecked;
    Qt::Alignment alignment = Qt::AlignLeft;
    int imageIndex = -1;
    bool readOnly = true;
    int col = -1; // index of the column in the collection
    int row = -1; // record number of the painted record
};

class ColumnTitleEh {
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString &s);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a);
    SortMarker sortMarker() const { return m_marker; }
    void setSortMarker(SortMarker m);
    bool titleButton() const { return m_button; }
    void setTitleButton(bool on);

private:
    friend class ColumnEh;
    friend class DBGridColumnsEh;
    friend class DBGridEh;
    explicit ColumnTitleEh(ColumnEh *c) : m_column(c) {}
    ColumnEh *m_column;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    SortMarker m_marker = SortMarker::None;
    bool m_button = false;
};

// One footer cell of a column: the text a footer row shows under it and the alignment,
// the column's own until one is given. A number (a total) that does not fit is drawn as
// "###", any other text cut with "…"; the tool tip shows it whole.
class ColumnFooterEh {
public:
    QString text() const { return m_text; }
    void setText(const QString &s);
    bool isNumber() const { return m_number; }
    void setNumber(bool on);
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);

private:
    friend class ColumnEh;
    explicit ColumnFooterEh(ColumnEh *c) : m_column(c) {}
    ColumnEh *m_column;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_alignmentSet = false;
    bool m_number = false;
};

// A column's place in a saved layout: the column is the one showing that field.
struct ColumnLayoutEh {
    QString fieldName;
    int width = -1; // -1: leave the width as it is
    bool visible = true;
    bool operator==(const ColumnLayoutEh &) const = default;
};

class ColumnEh : public QObject {
    Q_OBJECT
public:
    ~ColumnEh() override; // leaves its collection

    DBGridEh *grid() const { return m_grid; }
    DBGridColumnsEh *collection() const;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The field of that name in the grid's data set (without regard to case), or nullptr.
    Field *field() const;

    ColumnTitleEh *title() { return &m_title; }
    const ColumnTitleEh *title() const { return &m_title; }

    // Width in pixels; a column never given one gets the grid's default for its field.
    int width() const;
    void setWidth(int w);
    // The alignment given, else the field's own: numbers to the right, the rest to the left.
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment a);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    bool checkboxes() const { return m_checkboxes; }
    void setCheckboxes(bool on);
    bool autoFitColWidth() const { return m_autoFit; }
    void setAutoFitColWidth(bool on);
    // Position in the grid's column collection; out-of-range values are ignored.
    int index() const;
    void setIndex(int i);
    bool visible() const { return m_visible; }
    void setVisible(bool on);
    // Codes and their captions: with both lists the cell shows the caption of the field's
    // code (empty for a code not in the list).
    StringList *keyList() const { return m_keyList; }
    StringList *pickList() const { return m_pickList; }
    // The cell font; without one the grid's font.
    Font font() const;
    void setFont(const Font &f);
    bool hasFont() const { return m_hasFont; }
    ImageList *imageList() const { return m_images; }
    void setImageList(ImageList *il);
    // Whether the operator may drag the column's title elsewhere (when the grid allows
    // moving at all; frozen columns never move).
    bool movable() const { return m_movable; }
    void setMovable(bool on) { m_movable = on; }

    // The column's cell in footer row `row` (created on first use; nullptr for row < 0),
    // and its text (empty for a row never given one).
    ColumnFooterEh *footer(int row = 0);
    QString footerText(int row = 0) const;

    ColumnKind kind() const;
    // Whether the cells show numbers (a numeric field, no captions): such a text that does
    // not fit is drawn as "###", any other cut on the right with "…" (see fittedCellText).
    bool showsNumber() const;

    // Display text of the data set's active record (the painted one while painting).
    QString displayText() const;
    QString displayTextAt(int recNo) const;
    // Fills params for the active record (text, check-box state, font, alignment) and
    // raises onGetCellParams. The grid's own cell-parameter event is raised by the grid.
    void getColCellParams(bool editMode, ColCellParamsEh &params);

    Event<void(QObject *sender, bool editMode, ColCellParamsEh &params)> onGetCellParams;

private:
    friend class DBGridColumnsEh;
    friend class DBGridEh;
    friend class ColumnTitleEh;
    friend class ColumnFooterEh;
    friend class DBGridModel;
    explicit ColumnEh(DBGridEh *grid);
    void changed(bool layout = false);
    QString textFor(const Field *f, int recNo) const;
    CheckBoxState checkStateFor(const Field *f, int recNo) const;

    DBGridEh *m_grid;
    QString m_fieldName;
    ColumnTitleEh m_title{this};
    int m_width = -1;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_alignmentSet = false;
    bool m_wordWrap = false, m_checkboxes = false, m_autoFit = false, m_visible = true, m_movable = true;
    StringList *m_keyList;
    StringList *m_pickList;
    Font m_font;
    bool m_hasFont = false;
    ImageList *m_images = nullptr;
    std::deque<ColumnFooterEh> m_footers;
    mutable Field *m_field = nullptr;
    mutable quint64 m_fieldGeneration = 0;
};

// The grid's columns in index order. Until code adds a column, the grid shows one
// default column per visible field of its data set and rebuilds them when the data set
// changes; adding a column keeps what is there and stops the rebuilding.
class DBGridColumnsEh : public QObject {
    Q_OBJECT
public:
    int count() const { return int(m_columns.size()); }
    ColumnEh *at(int i) const { return m_columns.value(i); }
    ColumnEh *operator[](int i) const { return at(i); }
    int indexOf(const ColumnEh *c) const { return m_columns.indexOf(const_cast<ColumnEh *>(c)); }
    ColumnEh *add();
    ColumnEh *insert(int index);
    void remove(ColumnEh *c); // destroys it (deleting a column does the same)
    void move(int from, int to);
    void clear();
    bool isDefault() const { return m_default; }
    // Replaces the columns with one per visible field and goes back to default state.
    void rebuildDefault();
    const QList<ColumnEh *> &list() const { return m_columns; }

private:
    friend class DBGridEh;
    friend class ColumnEh;
    explicit DBGridColumnsEh(DBGridEh *grid);
    ColumnEh *insertColumn(int index, bool byCode);
    void detach(ColumnEh *c);
    DBGridEh *m_grid;
    QList<ColumnEh *> m_columns;
    bool m_default = true;
};

// The model adapter: rows are the data set's records in its order, columns the grid's
// columns. Display texts come from the columns; no roles carry view state.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(DBGridEh *grid);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    friend class DBGridEh;
    friend class DBGridColumnsEh;
    DBGridEh *m_grid;
    int m_rows = 0; // the count the view knows; refreshed on every reset
};

class DBGridEh : public QTableView {
    Q_OBJECT
public:
    explicit DBGridEh(QWidget *parent = nullptr);
    ~DBGridEh() override;

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *ds);
    DataSet *dataSet() const; // the data source's data set, or nullptr

    DBGridColumnsEh *columns() const { return m_columns; }
    DBGridModel *gridModel() const { return m_model; }

    // Leading visible columns that stay put while the rest scrolls horizontally.
    int frozenCols() const { return m_frozenCols; }
    void setFrozenCols(int n);

    unsigned options() const { return m_options; }
    void setOptions(unsigned o);
    unsigned optionsEh() const { return m_optionsEh; }
    void setOptionsEh(unsigned o);
    bool flat() const { return m_flat; }
    void setFlat(bool on);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    bool titlesShown() const { return m_options & dgTitles; }
    bool indicatorShown() const { return m_options & dgIndicator; }
    int titleOffset() const { return titlesShown() ? 1 : 0; }
    int indicatorOffset() const { return indicatorShown() ? 1 : 0; }

    int defaultRowHeight() const;
    void setDefaultRowHeight(int h);
    Font gridFont() const { return m_font; }
    void setGridFont(const Font &f);
    Font titleFont() const { return m_titleFont; }
    void setTitleFont(const Font &f);
    Font footerFont() const { return m_footerFont; }
    void setFooterFont(const Font &f);

    // Footer rows under the data rows (0, the default, shows none): fixed while the rows
    // scroll, one row height each, a cell under every visible column (frozen ones stay put
    // with their columns) showing the texts the columns' footers are given.
    int footerRowCount() const;
    void setFooterRowCount(int n);
    // The rectangle of a column's footer cell in grid coordinates (empty when not shown).
    QRect footerCellRect(const ColumnEh *column, int row = 0) const;

    // Whether the operator may drag a title to move its column (off by default). Frozen
    // columns and columns that are not movable stay where they are, and no column is moved
    // across them; a move raises onColumnMoved.
    bool columnMoving() const { return m_columnMoving; }
    void setColumnMoving(bool on) { m_columnMoving = on; }

    // Order, widths and visibility of the columns that show a field, in collection order,
    // and back: the columns named take the places the named columns hold now, in the
    // order given; names without a column are ignored and other columns stay put.
    QList<ColumnLayoutEh> columnLayout() const;
    void setColumnLayout(const QList<ColumnLayoutEh> &layout);

    // New columns get this title-button setting; setting it applies it to every column.
    bool defaultTitleButton() const { return m_defaultTitleButton; }
    void setDefaultTitleButton(bool on);
    bool autoFitColWidths() const { return m_autoFit; }
    void setAutoFitColWidths(bool on);
    // When false the grid draws nothing itself and leaves cells to onDrawColumnCell.
    bool defaultDrawing() const { return m_defaultDrawing; }
    void setDefaultDrawing(bool on) { m_defaultDrawing = on; }

    PopupMenu *popupMenu() const { return m_popup; }
    void setPopupMenu(PopupMenu *m) { m_popup = m; }

    // The current column (index in the collection; -1 without columns).
    int selectedIndex() const;
    void setSelectedIndex(int i);
    ColumnEh *selectedColumn() const { return m_columns->at(selectedIndex()); }

    // The cell under a point in the grid's own coordinates (see the header comment).
    GridCoord mouseCoord(int x, int y) const;
    GridCoord mouseCoord(const QPoint &p) const { return mouseCoord(p.x(), p.y()); }
    // The column of a cell column x (nullptr for the indicator or no cell).
    ColumnEh *cellColumn(int x) const;
    // The rectangle of a cell in grid coordinates (empty when out of view).
    QRect cellRect(const GridCoord &c) const;
    // The visible columns in order.
    QList<ColumnEh *> visibleColumns() const;

    // Repaints every cell, title and the indicator.
    void invalidate();
    // The canvas of the cell being drawn: valid inside the cell-parameter and
    // cell-drawing events; a measuring canvas elsewhere.
    Canvas *canvas() { return m_canvas ? m_canvas : &m_idleCanvas; }

    // Events
    Event<void(QObject *sender, ColumnEh *column)> onTitleClick;
    Event<void(QObject *sender, int col, ColumnEh *column)> onTitleBtnClick;
    // Every press, after the pressed row became current; the second press of a double
    // click comes after onDblClick with ssDouble in shift.
    Event<void(QObject *sender, Qt::MouseButton button, ShiftState shift, int x, int y)> onMouseDown;
    Event<void(QObject *sender, ColumnEh *column, Font &font, QColor &background, GridDrawState state)> onGetCellParams;
    Event<void(QObject *sender, const QRect &rect, int dataCol, ColumnEh *column, GridDrawState state)> onDrawColumnCell;
    Event<void(QObject *sender)> onDblClick;
    // key: a Qt::Key; set it to 0 to stop the grid handling the key.
    Event<void(QObject *sender, int &key, ShiftState shift)> onKeyDown;
    // The operator moved a column by its title (collection indexes before and after).
    Event<void(QObject *sender, ColumnEh *column, int fromIndex, int toIndex)> onColumnMoved;
    // The operator changed a column's width with the mouse.
    Event<void(QObject *sender, ColumnEh *column)> onColumnResized;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    bool viewportEvent(QEvent *e) override;

private:
    friend class ColumnEh;
    friend class DBGridColumnsEh;
    friend class ColumnTitleEh;
    friend class ColumnFooterEh;
    friend class DBGridModel;
    // The parts the grid is made of (DBGridEh_p.h), each in a file of its own.
    class Header;      // the title row
    class HeaderMouse; // presses on the title rows and the indicator
    class Indicator;   // the row indicator
    class FrozenView;  // the frozen columns' overlay
    class Delegate;    // the cells' drawing and tool tips
    class Footer;      // the footer rows

    void onDataChanged();
    void onRecordChanged();
    void onFieldsChanged();
    void resetModel();
    void syncCurrentFromDataSet();
    void applyColumnLayout();
    void columnLayoutChanged();
    void updateFrozen();
    void updateFrozenGeometry();
    int frozenWidth() const;
    void columnWidthChangedByOperator(int logical, int size, QHeaderView *other);
    QList<int> columnStops() const;
    void snapHorizontal(int value);
    void cellPressed(QMouseEvent *e, const QPoint &gridPos, bool dbl = false);
    void doubleClicked(QMouseEvent *e, const QPoint &gridPos);
    int defaultWidthFor(const ColumnEh *c) const;
    void fitColumns();

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_links;
    DBGridColumnsEh *m_columns;
    DBGridModel *m_model;
    Delegate *m_delegate;
    Header *m_header;
    Indicator *m_indicator;
    FrozenView *m_frozen;
    Footer *m_footer;
    std::unique_ptr<HeaderMouse> m_headerMouse;
    int m_frozenCols = 0;
    bool m_columnMoving = false;
    unsigned m_options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs;
    unsigned m_optionsEh = dghFixed3D | dghHighlightFocus;
    bool m_flat = false;
    bool m_readOnly = false;
    bool m_defaultTitleButton = false;
    bool m_autoFit = false;
    bool m_defaultDrawing = true;
    Font m_font, m_titleFont, m_footerFont;
    PopupMenu *m_popup = nullptr;
    Canvas *m_canvas = nullptr;
    Canvas m_idleCanvas;
    quint64 m_generation = 1; // bumps whenever fields may have been rebuilt
    bool m_syncing = false;
    bool m_scrollPending = false;
    bool m_applyingLayout = false;
    int m_hValue = 0;        // the horizontal position last settled on
    bool m_snapping = false;
};

} // namespace plat
