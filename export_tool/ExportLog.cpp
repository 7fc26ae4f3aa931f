/*
 * Writes a time-stamped text log and flushes it after each entry, so that lines already written
 * survive if the program stops abruptly. open() starts a file and clears the indent, line()
 * appends to it, and close() or the destructor ends it. The indent is kept between calls, so one
 * entry's level also shapes later entries that pass -1.
 */
#include "export_tool/ExportLog.h"

#include <QDateTime>
#include <QDir>

ExportLog::~ExportLog()
{
    close();
}

bool ExportLog::open(const QString& programFolder, const QString& creationCaption)
{
    close();
    const QString folder = QDir(programFolder).filePath(QStringLiteral("LOGS"));
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    m_file.setFileName(folder + QStringLiteral("/LOGS_EXPORT_") + now.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                       QStringLiteral(".TPlogs"));
    // Append: two exports started within the same second share one log instead of
    // wiping each other's lines.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_indent.clear();
    const QString first = creationCaption + QLatin1Char(' ') + now.toString(QStringLiteral("dd/MM/yyyy, hh:mm:ss"));
    m_file.write(first.toUtf8() + "\r\n");
    m_file.flush();
    return true;
}

void ExportLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void ExportLog::line(const QString& text, int level)
{
    // Done before the open check, so the indent follows the calls even while no file is open.
    if (level == 0)
        m_indent.clear();
    else if (level > 0)
        m_indent = QString(level, QLatin1Char(' '));
    if (!m_file.isOpen())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy-hh:mm:ss"));
    m_file.write((stamp + QStringLiteral(" => ") + m_indent + text).toUtf8() + "\r\n");
    m_file.flush();
}
