/*
 * Stores a column title's caption, alignment, sort marker and button flag, and passes changes to
 * the grid through the owning column's changed().
 */
#include "platform/ui/DBGridEh.h"

namespace plat {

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

} // namespace plat
