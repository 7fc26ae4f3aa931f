#pragma once
// What the main window remembers between starts: its place and size on the desk and the
// keywords typed last. Kept in a small file of its own beside the settings file, so the
// settings file keeps its six lines; a program folder without it starts as before.

#include <QRect>
#include <QString>

#include <optional>

namespace phv::ui {

struct DeskMemory
{
    std::optional<QRect> geometry; // the normal (not maximised) geometry, without the frame
    bool maximised = false;
    std::optional<QString> keywords; // the keyword box as it was, one keyword a line
};

// inProgramFolder("placeharvest-window.ini").
QString deskMemoryPath();

// Missing, unreadable or out-of-range values are left out (a missing file: nothing).
DeskMemory readDeskMemory(const QString& path);
// False, with the reason in `error`, when the file cannot be written.
bool writeDeskMemory(const QString& path, const DeskMemory& memory, QString* error = nullptr);

} // namespace phv::ui
