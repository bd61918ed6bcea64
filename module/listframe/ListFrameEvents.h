#pragma once
// The list frame's event types and its set of verification modes: what a window assigns and
// gives to TBaseListFrame (Base_ListFrame.h), apart from the frame itself.

#include "platform/data/Variant.h"
#include "platform/ui/Event.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <initializer_list>

namespace plat {
class DataSet;
class Recordset;
} // namespace plat

namespace duredoz {

// The handler may replace the data set (or leave none); the frame binds what it leaves.
using TRefreshEvent = plat::Event<void(plat::DataSet *&ADataSet)>;
// NodeID is Null on entry; the handler may store the new record's key. True: reload.
using TAddNodeEvent = plat::Event<bool(plat::Variant &NodeID)>;
// NodeID is the record's key. True: the data changed and the list is to be reloaded.
using TEditNodeEvent = plat::Event<bool(const plat::Variant &NodeID)>;
// The frame sets CanSelect true before each call; the handler may refuse.
using TCanSelectEvent = plat::Event<void(const plat::Variant &NodeID, bool &CanSelect)>;
// How a window marks a row beyond the frame's own colours: sums in bold, rows to look at on
// a background of their own. Rows is the data set's record set, or a copy of it in the same
// order; Position is 1-based in that order.
struct TRowStyle {
    bool Bold = false;
    QColor Background; // invalid: the list's own
    QColor FontColor;  // invalid: the frame's (black, or the status colour)
};
using TRowStyleEvent = plat::Event<void(const plat::Recordset &Rows, int Position, TRowStyle &Style)>;
// Stored for hosts; the frame never raises it.
using TMultiSelectAction = plat::Event<void(QObject *Sender, plat::Variant &ASelects, const QString &act)>;

enum TVerifyMode { vmUndo, vmUnVerify };

// A set of TVerifyMode.
class TVerifyModes {
public:
    constexpr TVerifyModes() = default;
    constexpr TVerifyModes(std::initializer_list<TVerifyMode> modes)
    {
        for (TVerifyMode m : modes)
            m_bits |= bit(m);
    }
    constexpr bool contains(TVerifyMode m) const { return (m_bits & bit(m)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr TVerifyModes &operator<<(TVerifyMode m) { m_bits |= bit(m); return *this; }
    constexpr bool operator==(const TVerifyModes &o) const = default;

private:
    static constexpr unsigned bit(TVerifyMode m) { return 1u << unsigned(m); }
    unsigned m_bits = 0;
};

} // namespace duredoz
