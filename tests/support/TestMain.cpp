// The main of every widget test program: the screen-scaling policy is set before the
// application exists, as the hosts do; the application object owns the test windows.
#include "platform/ui/Application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("test"));
    plat::Application platformApp;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
