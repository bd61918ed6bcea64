#pragma once
// "调出记录": the transfer journal. A list frame lists the transfers of the chosen account
// set and dates ("CombiZC_List"; F5 and every change of the filter reload it); opening a
// transfer (Enter, a double click, 查看) shows its lines in a second frame
// ("CombiZC_Lines") and beside them its history ("CombiZC_Events"), and the lines follow
// the current transfer. 复核, 取消复核 and 撤销 act on every selected transfer, each in its own
// transaction on the host's side (reversals latest first), and end with one summary.
// Transfers not yet verified are drawn red, reversed ones grey. Totals never add across
// currencies. The title names the account set and the dates listed.
//
// A plat::Form owned by the application object, like the plug-in's windows. The frames,
// data sets and filter controls are reachable so that the window can grow (totals,
// export, saved column layouts) without changing its shape.

#include "platform/data/Variant.h"
#include "platform/ui/Form.h"

#include <QHash>
#include <QList>

class QLabel;
class QSplitter;
class QTimer;
class TqxComboBoxValue;

namespace duredoz {
class TBaseListFrame;
}

namespace plat {
class DataSet;
class DateTimePicker;
class ToolBar;
} // namespace plat

namespace fundhost::app {

class JournalRedEntries;
class TransferHistoryPanel;

class JournalWindow : public plat::Form {
    Q_OBJECT
public:
    // The business methods the window calls.
    static constexpr char16_t ListMethod[] = u"CombiZC_List";
    static constexpr char16_t LinesMethod[] = u"CombiZC_Lines";
    static constexpr char16_t VerifyMethod[] = u"CombiZC_Verify";
    static constexpr char16_t UnVerifyMethod[] = u"CombiZC_UnVerify";
    static constexpr char16_t UndoMethod[] = u"CombiZC_Undo";

    // Lays the window out, fills the account sets from "用户账套" ("<全部>" first and
    // selected), sets the dates to the 30 days up to the working date and lists them.
    explicit JournalWindow(QObject *owner);
    ~JournalWindow() override;

    // Chooses the account set (0 for all of the user's) and the days, and lists them; false
    // with *error when the user has no such account set (nothing changes then).
    bool choose(int fundId, double from, double to, QString *error);

    duredoz::TBaseListFrame *journalFrame() const { return m_journalFrame; }
    duredoz::TBaseListFrame *linesFrame() const { return m_linesFrame; }
    plat::DataSet *journal() const { return m_journal; }
    plat::DataSet *lines() const { return m_lines; }
    plat::ToolBar *toolBar() const { return m_toolBar; }
    TqxComboBoxValue *accountSets() const { return m_accountSets; }
    plat::DateTimePicker *beginDate() const { return m_beginDate; }
    plat::DateTimePicker *endDate() const { return m_endDate; }
    QLabel *linesCaption() const { return m_linesCaption; }
    // The opened transfer's history ("CombiZC_Events").
    TransferHistoryPanel *history() const { return m_history; }
    // "冲销…", red ink and the 冲销 links.
    JournalRedEntries *redEntries() const { return m_redEntries; }
    // The transfer whose lines the second frame shows; Null before one is opened.
    plat::Variant openedTransfer() const { return m_opened; }

private:
    void buildJournalFrame();
    void buildLinesFrame();

    // OnRefresh of the two frames.
    void loadJournal(plat::DataSet *&dataSet);
    void loadLines(plat::DataSet *&dataSet);
    // OnOpenNode: the transfer's lines into the second frame.
    bool openTransfer(const plat::Variant &id);
    // The lines of the journal's current transfer, none without one.
    void followCurrentTransfer();
    void showNoLines();
    // OnVerifyNode, OnUnVerifyNode, OnUndoNode: every selected transfer (or the one
    // given); true when one of them changed.
    bool verifyTransfers(const plat::Variant &first);
    bool unVerifyTransfers(const plat::Variant &first);
    bool undoTransfers(const plat::Variant &first);
    // Update handlers: each action is enabled while one of its transfers is in a state it
    // applies to.
    void updateVerify(QObject *sender);
    void updateUnVerify(QObject *sender);
    void updateUndo(QObject *sender);

    // The transfers an action applies to: the selection in its order, else the one given.
    QList<qint64> targets(const plat::Variant &first) const;
    bool anyTargetIn(int state) const;
    // Calls the method for every target and reports: a refusal of a single transfer as it
    // is, several transfers in one summary. True when one of them succeeded.
    bool runOnTargets(const QString &method, const QString &caption, const QList<qint64> &ids);
    void reloadJournal();

    plat::ToolBar *m_toolBar = nullptr;
    TqxComboBoxValue *m_accountSets = nullptr;
    plat::DateTimePicker *m_beginDate = nullptr;
    plat::DateTimePicker *m_endDate = nullptr;
    QSplitter *m_splitter = nullptr;
    duredoz::TBaseListFrame *m_journalFrame = nullptr;
    duredoz::TBaseListFrame *m_linesFrame = nullptr;
    QLabel *m_linesCaption = nullptr;
    TransferHistoryPanel *m_history = nullptr;
    JournalRedEntries *m_redEntries = nullptr;
    plat::DataSet *m_journal = nullptr;
    plat::DataSet *m_lines = nullptr;

    QTimer *m_followLines = nullptr;
    plat::Variant m_opened;
    // The 状态 (L_XGBZ) of every listed transfer, by id.
    QHash<qint64, int> m_states;
};

} // namespace fundhost::app
