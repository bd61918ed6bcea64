#pragma once
// The history of one transfer in "调出记录": every change of its state in order (made,
// verified, verification cancelled, reversed), with who, when and the reason given, as
// "CombiZC_Events" answers. A read-only list frame under a caption; the journal window
// shows the opened transfer's history here beside its lines.

#include "platform/data/Variant.h"

#include <QWidget>

class QLabel;

namespace duredoz {
class TBaseListFrame;
}

namespace plat {
class DataSet;
}

namespace fundhost::app {

class TransferHistoryPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr char16_t EventsMethod[] = u"CombiZC_Events";

    explicit TransferHistoryPanel(QWidget *parent);

    // Lists the transfer's events (Null: none), the host's message shown when it refuses.
    void showTransfer(const plat::Variant &id);

    duredoz::TBaseListFrame *frame() const { return m_frame; }
    plat::DataSet *events() const { return m_events; }
    QLabel *caption() const { return m_caption; }

private:
    void load(plat::DataSet *&dataSet);

    QLabel *m_caption = nullptr;
    duredoz::TBaseListFrame *m_frame = nullptr;
    plat::DataSet *m_events = nullptr;
    plat::Variant m_transfer;
};

} // namespace fundhost::app
