#pragma once
// A list of same-sized images addressed by index, and the thirty 16 by 16 action icons
// of the list windows (2 add, 3 edit, 4 delete, 6 undo, 10 transfer, 11 refresh,
// 12 close, 19 view, 21 find, 25 verify, 29 cancel verification; the rest are plain
// document glyphs in distinct colours).

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>

namespace plat {

class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject *owner = nullptr, int width = 16, int height = 16);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int count() const { return int(m_images.size()); }
    int add(const QPixmap &p); // scaled to the list's size; returns the index
    QPixmap pixmap(int index) const; // null for an index out of range
    QIcon icon(int index) const;

    // A new list holding the thirty action icons.
    static ImageList *createActionImages(QObject *owner);

private:
    int m_width, m_height;
    QList<QPixmap> m_images;
};

} // namespace plat
