#pragma once
// The totals row: a footer under the grid with the row count (共 N 条) and the exact totals
// of the numeric fields the window names, each under its column in the field's display
// format; with multi-selection on, as many lines for the selected rows. Totals never add
// across currencies: by the rows' currency field, one line per currency (CNY first, then
// alphabetically), and a multi-currency column (TBaseListFrame::SetCurrencyAmountFields)
// totals its per-currency number fields each on a line. Off by default.
//
// The texts are brought up to date when the grid paints: every change the footer must
// follow (a reload, a sort, a hidden or moved column, a selection changed by the mouse)
// repaints the grid. The rows are summed again only when the data changed; a key that
// enters or leaves the selection adds or takes away its own rows, found through an index
// of the rows by key, so that a tick costs the same however much is selected. An export
// gets totals rows of the rows it writes.

#include "module/listframe/ListFrameFeature.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace plat {
class ColumnEh;
}

namespace duredoz::listframe {

class TListTotals;
struct TotalsBasis;

class TTotalsFeature : public TListFrameFeature {
    Q_OBJECT
public:
    explicit TTotalsFeature(TBaseListFrame &frame);
    ~TTotalsFeature() override;

    bool enabled() const { return m_totals != nullptr; }
    void setEnabled(bool on);
    // The fields totalled ("en_ybcb,EN_QUANTITY", separated as LookField).
    QString fields() const { return m_fields; }
    void setFields(const QString &fields);
    // The field naming each row's settlement currency (empty: the rows have none).
    QString currencyField() const { return m_currencyField; }
    void setCurrencyField(const QString &field);
    // The field marking rows that are sums themselves (a value neither 0 nor Null): left
    // out of the count and the totals (empty: every row counts).
    QString skipField() const { return m_skipField; }
    void setSkipField(const QString &field);
    // Sets the footer's texts, summing the rows again only when the data changed.
    void update();
    // The footer's lines of all rows (or of the selected ones), as texts under the columns
    // given: what a printed list puts after its rows. None while off or without data.
    QList<QStringList> lineTexts(const QList<plat::ColumnEh *> &columns, bool selected);

    void dataChanged(TDataChange change) override;
    void keySelected(const plat::Variant &key, bool selected) override;
    void selectionCleared() override;
    void columnsChanged() override;
    void exporting(TListSnapshot &snapshot, bool selectedOnly) override;

protected:
    // Paints of the grid bring the footer up to date.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TotalsBasis basisNow() const;
    // The totals rows of an export of the snapshot's columns: of the selected rows or of all.
    QList<QList<plat::Variant>> exportTotals(const TListSnapshot &snapshot, bool selected);

    QString m_fields;
    QString m_currencyField;
    QString m_skipField;
    std::unique_ptr<TListTotals> m_totals; // while on
    int m_rowsWritten = 0;       // the footer rows the texts were last set in
    int m_lines = 1;             // of them, the lines of one scope (all rows, the selected)
    bool m_textsChanged = false; // the sums moved since the texts were set
    QList<QPointer<plat::ColumnEh>> m_columnsSeen;
};

} // namespace duredoz::listframe
