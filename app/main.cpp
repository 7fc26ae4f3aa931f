// placeharvest: the main program.
#include "app/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Placeharvest"));
    phv::ui::Application program(QApplication::arguments());
    return program.run();
}
