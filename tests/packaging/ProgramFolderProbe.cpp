// A stand-in program for the folder rule: copied into a folder and run as a given user, it
// prepares its program folder as the program's start does and prints what it decided.
#include "common/ProgramFolder.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QString error;
    const bool prepared = phv::prepareProgramFolder(phv::ProgramEnvironment::fromProcess(), &error);
    std::printf("installed=%d\nfolder=%s\nprepared=%d%s\n", phv::isInstalledProgram(phv::executableFolder()) ? 1 : 0,
                qPrintable(phv::programFolder()), prepared ? 1 : 0, qPrintable(error.isEmpty() ? error : " " + error));
    return 0;
}
