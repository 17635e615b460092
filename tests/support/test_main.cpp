/*
 * Runs every registered test under a Qt application object (QApplication when VARN_TEST_WIDGETS is
 * set), on the offscreen platform unless QT_QPA_PLATFORM names another.
 */
#ifdef VARN_TEST_WIDGETS
#include <QtWidgets/QApplication>
using test_application = QApplication;
#else
#include <QtCore/QCoreApplication>
using test_application = QCoreApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    test_application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
