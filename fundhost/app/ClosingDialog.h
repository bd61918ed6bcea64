#pragma once
// "结账": closing an account set's books up to a day ("Account_Close") or taking the closing
// back ("Account_Reopen", to an earlier day or entirely). Lists the logged-in user's account
// sets with the day each is closed up to and whether the user has the closing right for it;
// every change asks first, naming the set and the day, and the services' answer (or their
// refusal) is shown as it is.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace plat {
class DateTimePicker;
}

namespace fundhost::app {

class ClosingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr char16_t CloseMethod[] = u"Account_Close";
    static constexpr char16_t ReopenMethod[] = u"Account_Reopen";

    explicit ClosingDialog(QWidget *parent = nullptr);

    QComboBox *accountSets() const { return m_sets; }
    plat::DateTimePicker *day() const { return m_day; }
    QCheckBox *reopenEntirely() const { return m_entirely; }
    QLabel *state() const { return m_state; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *reopenButton() const { return m_reopen; }

    // After asking: true when the books changed.
    bool closeBooks();
    bool reopenBooks();

private:
    struct Set {
        int id = 0;
        QString name;   // "1_稳健增长证券投资基金"
        double closed = 0; // day number, 0 while open
        bool mayClose = false;
    };
    // The sets and their closing, from "Account_List_User1"; the chosen one stays chosen.
    void load();
    void showChosen();
    const Set *chosen() const;
    bool run(const QString &method, const QString &param, const QString &caption);

    QList<Set> m_list;
    QComboBox *m_sets = nullptr;
    QLabel *m_state = nullptr;
    plat::DateTimePicker *m_day = nullptr;
    QCheckBox *m_entirely = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_reopen = nullptr;
};

} // namespace fundhost::app
