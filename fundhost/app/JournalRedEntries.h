#pragma once
// The red entries of "调出记录". "冲销…" asks for the day (and a reason) and books a red entry
// for the current transfer ("CombiZC_Reverse"), then lists and shows it; a red entry's
// amounts show in red ink, and so do the negative amounts of its lines; the 冲销 column
// names the entry a row is linked to, and "转到冲销对应的调出" moves there (the dates
// listed widen to its day when they do not hold it).

#include <QObject>
#include <QString>

namespace plat {
class Action;
}

namespace fundhost::app {

class JournalWindow;

class JournalRedEntries : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t ReverseMethod[] = u"CombiZC_Reverse";

    // Makes the actions in the journal frame's action list; attach() once the window's
    // columns are made.
    explicit JournalRedEntries(JournalWindow *window);

    plat::Action *reverseAction() const { return m_reverse; } // "冲销…"
    plat::Action *followAction() const { return m_follow; }   // "转到冲销对应的调出"

    // The popup menu's items and the red ink of the journal's and the lines' columns.
    void attach();

    // Books the red entry of the transfer on the day (a day number), the reason kept in its
    // history; the refusal or the outcome shown to the operator, and the red entry listed and
    // made current. True when it was booked.
    bool reverse(qint64 transfer, double day, const QString &reason);

private:
    void reverseCurrent(QObject *sender);
    void updateReverse(QObject *sender);
    void followCurrent(QObject *sender);
    void updateFollow(QObject *sender);
    // The dates listed hold the day (widened when they do not), and the journal lists again
    // with that entry current.
    void showEntry(qint64 id, double day);

    JournalWindow *m_window;
    plat::Action *m_reverse = nullptr;
    plat::Action *m_follow = nullptr;
};

} // namespace fundhost::app
