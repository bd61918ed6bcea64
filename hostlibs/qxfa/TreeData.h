#pragma once
// One item of a tree built from a business answer, and at the top the tree's root.
// Items are reference counted (std::shared_ptr): any item keeps the whole tree alive, so
// a caller may let go of the root and keep the items it still shows.

#include "hostlibs/qxfa/QxfaExport.h"
#include "platform/data/Variant.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qxfa {

class ITreeData;
using ITreeDataPtr = std::shared_ptr<ITreeData>;

class QXFA_EXPORT ITreeData {
public:
    virtual ~ITreeData();

    // Number of child items.
    virtual int ChildCount() const = 0;
    // Child at a zero-based index below ChildCount(); nullptr outside that range.
    virtual ITreeDataPtr Child(int index) const = 0;

    // The item above (nullptr for the root) and the depth (0 for the root, 1 for a top record).
    virtual ITreeDataPtr Parent() const = 0;
    virtual int Level() const = 0;
    virtual bool IsRoot() const = 0;
    // The answer's field names, in the answer's order (the same for every item).
    virtual QStringList FieldNames() const = 0;

    // The item's value of a field, named without regard to case; Null when the record has no
    // value, the answer has no such field, or this is the root.
    virtual plat::Variant FieldValue(const QString &fieldName) const = 0;
};

} // namespace qxfa
