/*
 * Keeps the text, number flag and alignment of one footer cell, redrawing the grid's footer when
 * they are set.
 */
#include "platform/ui/DBGridEh.h"

#include "platform/ui/DBGridEh_p.h"

namespace plat {

void ColumnFooterEh::setText(const QString &s)
{
    if (s == m_text)
        return;
    m_text = s;
    // A column that has left its grid, or a grid without a footer, has nothing to redraw; the text
    // is still stored.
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
    // Follows the column's alignment until one is set here.
    return m_alignmentSet ? m_alignment : m_column->alignment();
}

void ColumnFooterEh::setAlignment(Qt::Alignment a)
{
    m_alignment = a & Qt::AlignHorizontal_Mask;
    m_alignmentSet = true;
    if (DBGridEh *g = m_column->grid(); g && g->m_footer)
        g->m_footer->update();
}

} // namespace plat
