/*
 * Stores the window's geometry, maximised state and keywords in an INI file through QSettings.
 * Optional values are written only when set, and reading leaves out what is missing.
 */
#include "app/DeskMemory.h"

#include "common/ProgramFolder.h"

#include <QSettings>

namespace phv::ui {

namespace {
const QString kGeometry = QStringLiteral("MainWindow/Geometry");
const QString kMaximised = QStringLiteral("MainWindow/Maximised");
const QString kKeywords = QStringLiteral("MainWindow/Keywords");
} // namespace

QString deskMemoryPath()
{
    return inProgramFolder(QStringLiteral("placeharvest-window.ini"));
}

DeskMemory readDeskMemory(const QString& path)
{
    DeskMemory memory;
    const QSettings file(path, QSettings::IniFormat);
    // A missing or unusable value converts to a null rectangle, which the test below drops.
    const QRect geometry = file.value(kGeometry).toRect();
    if (geometry.isValid() && !geometry.isEmpty())
        memory.geometry = geometry;
    memory.maximised = file.value(kMaximised, false).toBool();
    // This tells a keyword box stored empty from one never stored.
    if (file.contains(kKeywords))
        memory.keywords = file.value(kKeywords).toString();
    return memory;
}

bool writeDeskMemory(const QString& path, const DeskMemory& memory, QString* error)
{
    QSettings file(path, QSettings::IniFormat);
    // Clearing first keeps an unset value from surviving from an earlier write.
    file.clear();
    if (memory.geometry)
        file.setValue(kGeometry, *memory.geometry);
    file.setValue(kMaximised, memory.maximised);
    if (memory.keywords)
        file.setValue(kKeywords, *memory.keywords);
    // Writing is otherwise deferred; sync() forces it so that status() reports its outcome.
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QStringLiteral("cannot write ") + path;
    return false;
}

} // namespace phv::ui
