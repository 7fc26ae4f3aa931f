// Writes the runtime file list of a program folder: phv_runtime_list_gen <folder> <list file>.
// The file is rewritten only when its content changes.

#include "update/RuntimeFileList.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: phv_runtime_list_gen <program folder> <list file>\n");
        return 2;
    }
    const QByteArray text = phv::update::buildRuntimeList(arguments.at(1)).toUtf8();
    QFile current(arguments.at(2));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return 0;
    current.close();
    QSaveFile list(arguments.at(2));
    if (!list.open(QIODevice::WriteOnly) || list.write(text) != text.size() || !list.commit()) {
        std::fprintf(stderr, "phv_runtime_list_gen: cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
