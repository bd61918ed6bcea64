// The main of every test program. Widget tests (built with FUND_TEST_WIDGETS) get what the
// hosts set up: the screen-scaling policy before the application exists, Qt's offscreen
// platform unless another is asked for, the platform's Qt application (Chinese, the default
// error report) and the application object that owns the windows.
// Every other test gets a core application, through which Qt SQL loads its drivers.

#ifdef FUND_TEST_WIDGETS
#include "platform/ui/Application.h"
#include "platform/ui/GuiApplication.h"

#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
#ifdef FUND_TEST_WIDGETS
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    plat::GuiApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("test"));
    plat::Application platformApp;
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
