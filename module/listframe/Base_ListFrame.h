#pragma once
// TBaseListFrame: the reusable list frame. A read-only grid over a data source, an action
// list of record commands with their popup menu, and the published properties and events
// through which a host window configures it. The frame never loads or changes data: the
// window supplies the data set through OnRefresh (or binds dsData itself) and carries out
// adds, edits and deletes in the node events. The frame identifies records by a key of one
// or more fields (LookField), reloads through the window and returns to a record by key.
//
// Every component belongs to the frame and dies with it. The accessors give the window the
// components it configures (columns, fonts, visibility of actions and items, tool buttons).
//
// This header is the frame's interface alone: its components, its working state and the
// features it holds live in its private class (Base_ListFrame_p.h), so that windows embedding
// the frame do not depend on its insides.
//
// The frame's own work is split by concern: Base_ListFrame.cpp (components, keys, reloading,
// what the features are told), Base_ListFrameFeatures.cpp (the features it holds and the
// published properties that forward to them), ListFrameColumnSpec.cpp, ListFrameActions.cpp
// (record actions, verification columns, cell appearance, grid events), ListFrameSelect.cpp,
// ListFrameSort.cpp (sorting, column menu) and ListFrameFind.cpp; TqxFindDialog is
// ListFrameFindDialog.cpp's. The optional features (totals, export, printing, copying rows,
// the kept column layout, moving columns) are classes of their own in features/, each behind
// TListFrameFeature (ListFrameFeature.h), and are told of reloads, selection changes, column
// descriptions and hiding in one place.

#include "module/listframe/ListExport.h"
#include "module/listframe/ListFrameEvents.h"
#include "platform/data/StringList.h" // the columns' key and pick lists windows fill
#include "platform/data/Variant.h"
#include "platform/ui/DBGridEh.h"
#include "platform/ui/Event.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menu.h"

#include <QColor>
#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <vector>

class QHideEvent;
class QLineEdit;
class TqxComboBoxValue;
class TVariantList;

namespace plat {
class Action;
class ActionList;
class DataSet;
class DataSource;
class ImageList;
class Recordset;
} // namespace plat

namespace duredoz {

class TBaseListFramePrivate;
namespace listframe {
class TListFrameFeature;
}

// The find dialog: a text field, a scope list (captions shown, values returned) and the
// buttons "查找" and "取消", built at run time. "查找" raises OnFind and leaves the dialog
// open; "取消", Esc and the close box end it. Everything it builds dies with it.
class TqxFindDialog : public QObject {
    Q_OBJECT
public:
    using TFindEvent = plat::Event<void(TqxFindDialog *Sender)>;

    explicit TqxFindDialog(QObject *AOwner = nullptr);
    ~TqxFindDialog() override;

    void AddScope(const QString &Value, const QString &Caption);
    // Shows the dialog modally until it closes.
    void Execute();
    // The selected scope's value. Writing a value no entry has selects the first entry and
    // empties the text field.
    QString Scope() const;
    void SetScope(const QString &v);
    // The text field without leading and trailing blanks.
    QString FindText() const;
    void SetFindText(const QString &v);
    void FindClick(QObject *Sender);

    TFindEvent OnFind;

    plat::Form *Form() const { return FForm; }
    TqxComboBoxValue *ScopeBox() const { return FScopeBox; }
    QLineEdit *FindEdit() const { return FFindEdit; }
    plat::Button *FindButton() const { return FFindButton; }
    plat::Button *CancelButton() const { return FCancelButton; }

private:
    plat::Form *FForm = nullptr;
    TqxComboBoxValue *FScopeBox = nullptr;
    QLineEdit *FFindEdit = nullptr;
    plat::Button *FFindButton = nullptr;
    plat::Button *FCancelButton = nullptr;
};

// The width unit (the mean width of the 52 Latin letters, truncated) and the height unit
// (the line height) of a canvas's font.
QSize GetAveCharSize(const plat::Canvas &Canvas);

class TBaseListFrame : public plat::Frame {
    Q_OBJECT
public:
    // Design size of the frame's layout.
    static constexpr int DesignWidth = 557;
    static constexpr int DesignHeight = 343;

    explicit TBaseListFrame(QWidget *AOwner = nullptr);
    ~TBaseListFrame() override;

    // Components
    plat::DBGridEh *DBGridEh1() const;
    plat::DataSource *dsData() const;
    plat::PopupMenu *PopupMenu1() const;
    plat::ActionList *ActionList1() const;
    plat::ImageList *ImageList() const;

    plat::Action *acAdd() const;
    plat::Action *acOpen() const;
    plat::Action *acEdit() const;
    plat::Action *acDel() const;
    plat::Action *acUndo() const;
    plat::Action *acVerify() const;
    plat::Action *acUnVerify() const;
    plat::Action *acRefresh() const;
    plat::Action *acFind() const;
    plat::Action *acClose() const;

    plat::MenuItem *NacOpen() const;
    plat::MenuItem *NacVerify() const;
    plat::MenuItem *NacUnVerify() const;
    plat::MenuItem *Nac_Sep1() const;
    plat::MenuItem *NacAdd() const;
    plat::MenuItem *NacEdit() const;
    plat::MenuItem *NacDel() const;
    plat::MenuItem *NacUndo() const;
    plat::MenuItem *Nac_Sep2() const;
    plat::MenuItem *NacRefresh() const;
    plat::MenuItem *NacFind() const;
    // The features' items, after NacFind: a separator, "复制选中行", "导出…", "恢复默认列".
    // They and their actions are made when a feature is first switched on (nullptr before).
    plat::MenuItem *Nac_Sep3() const;
    plat::MenuItem *NacCopyRows() const;
    plat::MenuItem *NacExport() const;
    plat::MenuItem *NacDefaultColumns() const;
    plat::Action *acCopyRows() const;
    plat::Action *acExport() const;
    plat::Action *acDefaultColumns() const;

    // Published properties, in declaration order.
    QString ID() const; // free text for the window
    void SetID(const QString &v);
    bool SortEnabled() const;
    void SetSortEnabled(bool v);
    // True while acFind has its execute handler; writing gives or takes the handler.
    bool FindEnabled() const;
    void SetFindEnabled(bool v);
    bool ColVisibility() const;
    void SetColVisibility(bool v);
    // True exactly while the selection list exists.
    bool MultiSelect() const;
    virtual void SetMultiSelect(bool v);
    bool MultiSelectEx() const;
    void SetMultiSelectEx(bool v);
    TCanSelectEvent OnCanSelect() const;
    void SetOnCanSelect(const TCanSelectEvent &e);
    TMultiSelectAction MultiSelectAction() const;
    void SetMultiSelectAction(const TMultiSelectAction &e);
    // The key field or fields: separated by ",", ";" or "|" (blanks also separate).
    QString LookField() const;
    void SetLookField(const QString &v);
    TRefreshEvent OnRefresh() const;
    void SetOnRefresh(const TRefreshEvent &e);
    TAddNodeEvent OnAddNode() const;
    void SetOnAddNode(const TAddNodeEvent &e);
    TEditNodeEvent OnEditNode() const;
    void SetOnEditNode(const TEditNodeEvent &e);
    TEditNodeEvent OnDelNode() const;
    void SetOnDelNode(const TEditNodeEvent &e);
    // Assigning a handler shows acOpen and Nac_Sep1 and makes NacOpen the default item
    // for good; clearing it later undoes none of that.
    TEditNodeEvent OnOpenNode() const;
    void SetOnOpenNode(const TEditNodeEvent &e);
    bool VerifyEnabled() const;
    virtual void SetVerifyEnabled(bool v);
    TVerifyModes VerifyModes() const;
    virtual void SetVerifyModes(const TVerifyModes &v);
    TEditNodeEvent OnVerifyNode() const;
    void SetOnVerifyNode(const TEditNodeEvent &e);
    TEditNodeEvent OnUndoNode() const;
    void SetOnUndoNode(const TEditNodeEvent &e);
    TEditNodeEvent OnUnVerifyNode() const;
    void SetOnUnVerifyNode(const TEditNodeEvent &e);
    // With verification on, records of a modification status are drawn in red; a window
    // may give a status a colour of its own (none by default; an invalid colour forgets it).
    QColor StatusFontColor(int Status) const;
    void SetStatusFontColor(int Status, const QColor &Color);
    // The window's marks of rows, drawn by the grid and printed (unassigned, the default:
    // none). Raised for every cell drawn: it must be quick.
    TRowStyleEvent OnRowStyle() const;
    void SetOnRowStyle(const TRowStyleEvent &e);
    // A row's look: the status colour (with verification on), then the window's marks.
    TRowStyle RowStyleAt(const plat::Recordset &Rows, int Position) const;

    // Keys. A key is the key field's value, a Variant array of the key fields' values in
    // order for several, or Null when there is nothing to read.
    // The key of DataSet's current row, or of Recordset's current row when one is given.
    plat::Variant ReadKeyValue(plat::DataSet *DataSet, const plat::Recordset *Recordset = nullptr) const;
    // The current record's key; Null without an open, non-empty data set or key fields.
    plat::Variant GetCurrentKey() const;
    // Whether this data set's keys must be read from its record set (decimal key fields
    // with more than four decimals, hidden key columns).
    bool ProbeRecordsetKey(plat::DataSet *DataSet) const;
    // Reloads through OnRefresh and returns to Key (Null: the current record); falls back to
    // the old position when the key is gone. Does nothing without OnRefresh. Errors of the
    // handler or of an unknown key field pass out after controls and cursor are restored.
    virtual void RefreshData(plat::Variant Key);
    // Reloads keeping the current record.
    void RefreshCurrent();

    // Columns. The first column bound to FieldName (without regard to case); when there is
    // none and CanCreate, a new column appended for it with a centred title; else nullptr.
    plat::ColumnEh *FindColumn(const QString &FieldName, bool CanCreate) const;
    // Configures Column from a column description such as "Width=30;Title=选择;Checkbox=true;Index=0":
    // items split at ";" when there is one, else at ","; keys WIDTH (pixels at 96 dots per
    // inch), TITLE, ALIGNMENT/ALIGN, WORDWRAP, CHECKBOX/CHECKBOXS, AUTOWIDTH, INDEX. The text
    // is read in upper case (Latin letters). Items without "=", with an empty value or an
    // unknown key change nothing.
    void ApplyColumnSpec(plat::ColumnEh *Column, const QString &Spec) const;

    // Multi-selection (while MultiSelect): the "_Select" check-box column, mouse rules
    // (plain click, Ctrl+click or a press on the check box toggles, Shift+click selects the
    // range from the anchor), a title click on the check-box column selects all or clears.
    void SelectCellParams(QObject *Sender, bool EditMode, plat::ColCellParamsEh &Params);
    void SelectTitleClick(QObject *Sender, plat::ColumnEh *Column);
    void GridMouseDown(QObject *Sender, Qt::MouseButton Button, plat::ShiftState Shift, int X, int Y);
    // The selected keys in the order selected; nullptr while multi-selection is off.
    const TVariantList *Selects() const;

    // Sorting by title click (while SortEnabled): the first click on a column sorts
    // ascending, further clicks reverse; the current record stays current.
    void GridTitleBtnClick(QObject *Sender, int ACol, plat::ColumnEh *Column);
    // Sorts Grid's data set by FieldName and sets the title markers (ADO data sets only).
    void SortByColumn(plat::DBGridEh *Grid, const QString &FieldName);
    // Fields every sort by a column keeps first, ascending, separated as LookField
    // ("l_zbh,l_hjlx"; empty, the default: none): rows stay within their groups (a
    // portfolio's holdings of a type above their subtotal) while the operator sorts by a
    // column, and a kept layout's sort does the same.
    QString SortGroupFields() const;
    void SetSortGroupFields(const QString &v);
    // A sort by a field ("en_sz DESC", or empty) as the data set takes it: after the
    // SortGroupFields.
    QString GroupedSort(const QString &FieldSort) const;
    // Column visibility (while ColVisibility): the popup menu gets "显示" with one checked
    // item per column, built each time the menu opens; the last visible column stays.
    void GridPopup(QObject *Sender);
    void ColumnMenuClick(QObject *Sender);
    // The item of a "|"-separated caption path from the menu's top level, made on the way
    // when CanCreate; its click handler becomes OnClick. nullptr when a level is missing.
    plat::MenuItem *AddMenuPath(plat::PopupMenu *Menu, const QString &Path, bool CanCreate,
                                const plat::MenuItem::Handler &OnClick);
    plat::MenuItem *FindOrAddMenuItem(plat::MenuItem *Parent, const QString &Caption, bool CanCreate);

    // Action handlers (the sender is the action or the control that ran it).
    void acAddExecute(QObject *Sender);
    void acOpenExecute(QObject *Sender);
    void acEditExecute(QObject *Sender);
    void acDelExecute(QObject *Sender);
    void acVerifyExecute(QObject *Sender);
    void acUndoExecute(QObject *Sender);
    void acUnVerifyExecute(QObject *Sender);
    void acRefreshExecute(QObject *Sender);
    // Opens the find dialog over the searchable columns (visible, not "_Select" or "L_XGBZ").
    void acFindExecute(QObject *Sender);
    // One search: from the record after the current one, round to the one before it, for
    // the first record whose searched cell text (or plain numeric value) contains the text.
    void DoFind(TqxFindDialog *Dialog);
    void acCloseExecute(QObject *Sender);
    // Enabling rules; they act only when Sender is an action.
    void acSelectUpdate(QObject *Sender);
    void acFindUpdate(QObject *Sender);

    // Grid events. A double click (not on the title row) runs the default menu item;
    // cells get the row colours; Ctrl+C copies the field's text, Ctrl+Shift+C the cell's.
    void GridListDblClick(QObject *Sender);
    void DBGridEh1GetCellParams(QObject *Sender, plat::ColumnEh *Column, plat::Font &AFont, QColor &Background,
                                plat::GridDrawState State);
    void DBGridEh1KeyDown(QObject *Sender, int &Key, plat::ShiftState Shift);

    // Raising the frame also gives its action lists the first turn at the form's shortcuts.
    void setZOrder(bool topMost) override;

    // Features beyond the frame's own, each off until the window switches it on: while off,
    // its action and menu item stay hidden and the frame looks and behaves as without it.
    // Each is a class of its own (features/); what follows forwards to it.
    // "导出…" (acExport, also for a window's tool bar): the list as shown to XLSX or CSV.
    bool ExportEnabled() const;
    void SetExportEnabled(bool v);
    // "复制选中行" (acCopyRows): the selected rows, or the current one, with the titles as
    // tab-separated text that pastes into a spreadsheet as a table.
    bool CopyRowsEnabled() const;
    void SetCopyRowsEnabled(bool v);
    // Asks whether to export only the selected rows (multi-selection with a selection), for
    // the file, then writes it with a progress bar that can cancel.
    void acExportExecute(QObject *Sender);
    void acCopyRowsExecute(QObject *Sender);
    // The export without asking: the list as shown, only the selected rows when
    // SelectedOnly and multi-selection is on; in XLSX under the title line and above the
    // totals (of the rows written) when the list has them. See ListExport.h.
    TExportResult ExportToFile(const QString &FileName, bool SelectedOnly, const TExportProgress &Progress = {});
    // The line above the titles of an XLSX export, naming the list and its scope
    // ("调出明细：调出 2（ZH102，2027-01-02）"; empty, the default: none); also the export's
    // file name (else the window's caption).
    QString ExportTitle() const;
    void SetExportTitle(const QString &v);
    // The column layout kept for the user under a key the window gives (empty: none):
    // widths, order, visibility and the sorting column, in the settings the host installs
    // (plat::UserSettings). Setting the key, after the window made its columns, takes their
    // layout as the window's own and restores the kept one; the frame keeps its layout
    // when it hides and when it dies. "恢复默认列" (acDefaultColumns) returns to the
    // window's own layout and forgets the kept one.
    QString LayoutKey() const;
    void SetLayoutKey(const QString &v);
    void StoreColumnLayout() const;
    void acDefaultColumnsExecute(QObject *Sender);

    // The totals row: a footer under the grid with the row count (共 N 条) and the exact
    // totals of the numeric fields TotalFields names ("en_ybcb,EN_QUANTITY", separated as
    // LookField), each under its column in the field's display format; with multi-selection
    // on, a second row with the count and totals of the selected rows. Totals never add
    // across currencies: see TotalCurrencyField and SetCurrencyAmountFields. The texts follow
    // reloads, sorting, hidden and moved columns and the selection; UpdateTotals, which
    // the frame runs whenever the grid paints, sums the rows again only when the data
    // changed, and a key that enters or leaves the selection moves the selected totals by
    // its own rows. (Values edited in the record set behind the data set's back are summed
    // again at the next reload.)
    bool TotalsEnabled() const;
    void SetTotalsEnabled(bool v);
    QString TotalFields() const;
    void SetTotalFields(const QString &v);
    void UpdateTotals();
    // The field naming each row's settlement currency ("vc_jsbz"; empty, the default: the
    // rows have none). When the rows name several, the totals row has one line per currency
    // for all rows ("CNY 共 N 条" and that currency's totals), CNY first and then
    // alphabetically, and as many for the selected rows; a list of one currency reads as
    // without it.
    QString TotalCurrencyField() const;
    void SetTotalCurrencyField(const QString &v);
    // The field marking rows that are sums themselves, such as subtotals a service lists
    // among the rows: a row where its value is neither 0 nor Null is left out of the count
    // and the totals (empty, the default: every row counts).
    QString TotalSkipField() const;
    void SetTotalSkipField(const QString &v);
    // A column whose text shows each row's amounts in several currencies ("CNY 1.00、USD
    // 2.00") names the numeric fields that carry them: Prefix followed by the currency
    // ("en_hj_" for "en_hj_CNY", "en_hj_USD"). Among TotalFields, its totals are then one
    // per currency, a line each ("CNY 1,234.00"), while the other totals and the count stand
    // on the first line; the export writes one number column per currency in its place.
    // An empty Prefix forgets the column's.
    void SetCurrencyAmountFields(const QString &Field, const QString &Prefix);
    QString CurrencyAmountPrefix(const QString &Field) const;
    // Every column's prefix as "field=prefix;…", for telling when they changed.
    QString CurrencyAmountFields() const;
    // The operator drags titles to move columns (not the frozen ones, nor the selection
    // column, which stays first).
    bool ColMoveEnabled() const;
    void SetColMoveEnabled(bool v);

    // What acCopyRows puts on the clipboard: tab-separated text, a text that a spreadsheet
    // would run as a formula with a leading apostrophe; and an HTML table whose text cells
    // are marked as text, so that codes keep their leading zeros when pasted.
    QString SelectedRowsText() const;
    QString SelectedRowsHtml() const;
    // 1-based positions, in the list's order, of the rows whose key is selected (all of the
    // data set's rows read from Rows, a clone in the same order).
    std::vector<int> SelectedPositions(const plat::Recordset &Rows) const;

    // The features the frame holds, in registration order (Base_ListFrameFeatures.cpp),
    // and the one of a class (nullptr for none): a feature without properties of the frame's
    // own is reached as Feature<TItsClass>().
    const QList<listframe::TListFrameFeature *> &Features() const;
    template <class F>
    F *Feature() const
    {
        for (listframe::TListFrameFeature *f : Features()) {
            if (auto *found = qobject_cast<F *>(f))
                return found;
        }
        return nullptr;
    }

protected:
    void hideEvent(QHideEvent *e) override;

private:
    friend class TBaseListFramePrivate;
    friend class listframe::TListFrameFeature;

    // The key of the action concerned: the first selected key in multi-selection, else
    // the current record's key.
    plat::Variant ActionKey() const;
    void RunEditEvent(const TEditNodeEvent &event, bool reloadOnTrue);
    // Drops selected keys that are gone or refused; nothing while multi-selection is off.
    void ValidateSelection();
    // OnCanSelect's verdict on a key (true while it is unassigned).
    bool CanSelectKey(const plat::Variant &Key);
    // Appends every accepted key of the clone's rows from its current one while the
    // position is at most Last (all rows when Last is negative).
    void AppendAccepted(plat::DataSet *DataSet, plat::Recordset &Clone, int Last);
    bool IsSearchable(const plat::ColumnEh *Column) const;
    // The grid's per-column drawing event, after the grid's own drawing of the cell.
    void GridDrawColumnCell(QObject *Sender, const QRect &Rect, int DataCol, plat::ColumnEh *Column,
                            plat::GridDrawState State);

    // Components, published values and working state (Base_ListFrame_p.h).
    std::unique_ptr<TBaseListFramePrivate> d;
};

} // namespace duredoz
