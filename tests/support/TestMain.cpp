// Shared main of the GoogleTest executables: a Qt application object exists for the whole
// run (a widgets one for GUI tests), so code that pumps events or opens windows works.
#ifdef PHV_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
