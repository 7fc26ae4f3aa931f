#pragma once
// Where the save dialog opens: the folder of the last export chosen in it, else the user's
// documents folder; never the program folder, which users do not see (it is hidden).

#include <QString>

// "last_export_folder.txt" in the program folder: one line, the folder of the last export.
QString lastExportFolderFile(const QString& programFolder);

// The last folder when it still exists and lies outside the program folder, else
// `documentsFolder` when it exists, else the home folder.
QString saveDialogStartFolder(const QString& programFolder, const QString& documentsFolder);

// Keeps the folder of `chosenFile` for the next dialog; false (and *error) when it cannot.
bool rememberExportFolder(const QString& programFolder, const QString& chosenFile, QString* error = nullptr);
