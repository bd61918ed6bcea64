/*
 * Sets up the application with Chinese as the default locale and Qt's own texts translated, and
 * catches exceptions that escape event handlers. A failed translation load only logs a warning,
 * and the program goes on.
 */
#include "platform/ui/GuiApplication.h"

#include "platform/ui/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace plat {

GuiApplication::GuiApplication(int &argc, char **argv) : QApplication(argc, argv), m_qtTranslator(new QTranslator(this))
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    m_translationsLoaded = m_qtTranslator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_translationsLoaded)
        installTranslator(m_qtTranslator);
    else
        qWarning("plat::GuiApplication: Qt's Chinese translations (qtbase_zh_CN.qm) are missing");
}

GuiApplication::~GuiApplication() = default;

bool GuiApplication::notify(QObject *receiver, QEvent *event)
{
    // Qt must never unwind an exception; the report is the platform's answer to one.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        // The event counts as handled after the report, and the event loop carries on with the
        // next one.
        return true;
    }
}

} // namespace plat
