#pragma once
// A list frame's list as a printed table, taken at one moment: the grid's shown columns with
// their titles, widths, alignment and frozen columns, the rows in the list's order from a
// read-only snapshot (a reload meanwhile does not disturb the printing), each cell as the
// grid shows it (display formats, captions of codes), each row's look as the frame gives it
// (RowStyleAt: status colours, a window's bold and backgrounds) and the totals row's lines
// after the rows. The frame must outlive it; one thread.

#include "module/listframe/ListExport.h"
#include "platform/print/PrintTable.h"

#include <memory>
#include <vector>

namespace plat {
class Field;
}

namespace duredoz {

class TBaseListFrame;

namespace listframe {

class TPrintedList : public plat::PrintRowSource {
public:
    // title: the list's name, large on the first page; details: the title block's lines.
    TPrintedList(TBaseListFrame &frame, const QString &title, const QStringList &details);
    ~TPrintedList() override;

    const plat::PrintTable &table() const { return m_table; }

    int rowCount() const override;
    void readRow(int row, plat::PrintRow &out) const override;

private:
    TBaseListFrame &m_frame;
    TListSnapshot m_snapshot;
    // Per column: the data set's field as it formats a value (a copy, so that a reload of
    // the data set meanwhile leaves it alone); null for a caption column.
    std::vector<std::unique_ptr<plat::Field>> m_formats;
    plat::PrintTable m_table;
};

} // namespace listframe
} // namespace duredoz
