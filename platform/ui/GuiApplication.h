#pragma once
// The Qt application of a program that hosts these windows; create it in place of
// QApplication, before the Application object. It speaks Chinese (Qt's own texts through
// Qt's Chinese translations, the Chinese locale for month and day names) and it gives the
// windows their default error report: an exception that escapes an event handler, an
// action, a timer or a queued call is shown by reportException and the event loop goes on.

#include <QApplication>

class QTranslator;

namespace plat {

class GuiApplication : public QApplication {
    Q_OBJECT
public:
    GuiApplication(int &argc, char **argv);
    ~GuiApplication() override;

    // Every event passes here; so does every exception that escapes its handling.
    bool notify(QObject *receiver, QEvent *event) override;

    // Whether Qt's Chinese translations were found and loaded.
    bool translationsLoaded() const { return m_translationsLoaded; }

private:
    QTranslator *m_qtTranslator;
    bool m_translationsLoaded = false;
};

} // namespace plat
