#pragma once
// The export tool's own log file: LOGS/LOGS_EXPORT_<time>.TPlogs in the program folder,
// one CR LF terminated line per entry, indented by level like the main program's trace.

#include <QFile>
#include <QString>

class ExportLog
{
public:
    ExportLog() = default;
    ~ExportLog();
    ExportLog(const ExportLog&) = delete;
    ExportLog& operator=(const ExportLog&) = delete;

    // Creates "LOGS" if needed and opens a new log file; its first line is
    // `creationCaption` + " " + the local time.
    bool open(const QString& programFolder, const QString& creationCaption);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString filePath() const { return m_file.fileName(); }

    // level -1 keeps the previous indent, 0 resets it, N > 0 indents by N blanks.
    void line(const QString& text, int level = -1);

private:
    QFile m_file;
    QString m_indent;
};
