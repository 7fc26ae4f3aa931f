#pragma once
// The built export tool as a process over a project folder of the test's own, and reading its
// output back as a user's spreadsheet program does: every row of the first sheet of an XLSX
// (openpyxl) or XLS (xlrd) as JSON values (strings, numbers as doubles, null).

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace exporttest {

// A program folder ("home/") and a project folder ("project/") in a temporary folder.
class ToolFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_home = m_dir.path() + "/home/";
        m_project = m_dir.path() + "/project/";
        QDir().mkpath(m_home);
        QDir().mkpath(m_project);
    }

    struct Run
    {
        int code = -1;
        QString out; // standard output, trimmed
    };
    // The tool over the project with FUNCION=function into `output`; `extra` parameters go
    // after the main program's five.
    Run exportRun(const QString& function, const QString& output, const QStringList& extra = {}) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(PHV_DIST_DIR) + "/phvexport_v2.dat");
        process.setArguments(QStringList{"IDIOMA=english", "FUNCION=" + function, "RUTAPROYECTO=" + m_project,
                                         "HORARIOEN1COL=1", "OPINIONESEN1FILA=1"} +
                             extra + QStringList{"SALIDA=" + output});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PLACEHARVEST_HOME", m_home);
        process.setProcessEnvironment(environment);
        process.start();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the export tool did not end";
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    }

    QTemporaryDir m_dir;
    QString m_home;
    QString m_project;
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonArray readBook(const QString& path)
{
    const QString script = R"(
import json, sys
path = sys.argv[1]
rows = []
if path.endswith('.xls'):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            row.append(None if cell.ctype == xlrd.XL_CELL_EMPTY else cell.value)
        rows.append(row)
else:
    import openpyxl
    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    rows = [list(r) for r in sheet.iter_rows(values_only=True)]
json.dump(rows, sys.stdout)
)";
    QProcess process;
    process.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

// `csv` opened by LibreOffice, headless with a profile in `profileFolder`, through `filter`
// (its CSV import options) and saved as XLSX in `outFolder`; the rows of that workbook
// (`bookName` there), read as readBook does. Empty, with a failure added, when the conversion
// fails.
inline QJsonArray readThroughLibreOffice(const QString& profileFolder, const QString& csv, const QString& filter,
                                         const QString& outFolder, const QString& bookName)
{
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/soffice"));
    process.setArguments({"-env:UserInstallation=file://" + profileFolder, "--headless", "--infilter=" + filter,
                          "--convert-to", "xlsx", "--outdir", outFolder, csv});
    process.start();
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "LibreOffice did not end";
        return {};
    }
    if (process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    return readBook(outFolder + "/" + bookName);
}

} // namespace exporttest
