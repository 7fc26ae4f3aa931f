#pragma once
// Shared by the project tests: a temporary program folder, a context in Spanish, and
// projects built on disk with the real workbook writer and data file.

#include "core/AppContext.h"
#include "common/ProgramEnvironment.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "common/PlaceRecord.h"
#include "project/files/ProjectDataFile.h"
#include "common/RecordJson.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace phv::test {

// Points PLACEHARVEST_HOME at a fresh folder for the life of the object.
using ProgramHome = phv_test::TemporaryProgramHome;

inline void prepareContext(AppContext& context)
{
    applyConfigDefaults(context.config);
    context.config.idiomaPrograma = QStringLiteral("Spanish");
    context.language.seedControlTexts();
    context.language.load(QStringLiteral("spanish"), QString());
}

// rowNumber: the row within its part; serial: the place's number within the project.
inline PlaceRecord sampleRecord(int rowNumber, int serial)
{
    PlaceRecord r;
    r.name = QStringLiteral("Bar número %1").arg(serial);
    r.category = QStringLiteral("Bar");
    r.rating = QStringLiteral("4,5");
    r.reviewCount = QStringLiteral("12");
    r.reviewsText = QStringLiteral("<reviews><review><user>Ana &amp; Luis</user><stars>5</stars>"
                                   "<userComment>Muy bien</userComment></review></reviews>");
    r.openingHours = QStringLiteral("lunes,9-14;martes,9-14");
    r.description = QStringLiteral("Terraza\r\"Wi-Fi\"");
    r.address = QStringLiteral("Calle Mayor %1, 28013 Madrid").arg(serial);
    r.locality = QStringLiteral("Madrid");
    r.province = QStringLiteral("Madrid");
    r.phone = QStringLiteral("910 000 %1").arg(serial);
    r.latitude = QStringLiteral("40.4168");
    r.longitude = QStringLiteral("-3.7038");
    r.embedCode = QStringLiteral("<iframe src='https://maps.example/embed'></iframe>");
    r.rowNumber = rowNumber;
    r.harvestWeekday = 3;
    r.writtenMark = 1;
    r.hash = 1000 + serial;
    return r;
}

// Writes a project of `records` records into `folder` (created) the way a run leaves it:
// parts of 500 records written by the real writer, "hash.txt" and the data file. The
// context's project state points at the folder afterwards.
inline void buildProject(AppContext& context, const QString& folder, int records,
                         const QString& keywords = QStringLiteral("bares\ncafeterías"))
{
    ASSERT_TRUE(QDir().mkpath(folder));
    project::TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    const QStringList headers = place::headerTexts(context.language);
    const int parts = records == 0 ? 1 : (records + project::RecordsPerPart - 1) / project::RecordsPerPart;
    int written = 0;
    for (int part = 1; part <= parts; ++part) {
        const QString path = project::partPath(folder, part);
        ASSERT_TRUE(writer.create(path, headers));
        writer.setCurrentPart(path);
        for (int row = 0; row < project::RecordsPerPart && written < records; ++row, ++written) {
            const PlaceRecord record = sampleRecord(row, written);
            ASSERT_TRUE(writer.write(record, false));
        }
        ASSERT_TRUE(writer.close());
    }
    QFile hashes(folder + QStringLiteral("hash.txt"));
    ASSERT_TRUE(hashes.open(QIODevice::WriteOnly));
    hashes.write("1001\n1002\n");
    hashes.close();

    STRProyecto& project = context.proyecto;
    resetRunPosition(project);
    project.rutaPROYECTO = folder;
    project.idUnico = QFileInfo(QDir::cleanPath(folder)).fileName();
    project.idiomaProyecto = QStringLiteral("Spanish");
    project.xlsParteNumero = parts;
    project.fichero = project::partPath(folder, parts);
    project.paisID = 0;
    project.paisCODIGO.clear();
    ASSERT_TRUE(datafile::write(context.config, project, keywords));
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// File name -> SHA-1 of the content, for every plain file of a folder.
inline QMap<QString, QByteArray> folderDigest(const QString& folder)
{
    QMap<QString, QByteArray> digest;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        digest[info.fileName()] = QCryptographicHash::hash(fileBytes(info.filePath()), QCryptographicHash::Sha1);
    return digest;
}

// Collects the boxes shown (or suppressed) while alive; scripted answers are cleared.
class DialogLog
{
public:
    explicit DialogLog(UserDialogs& dialogs) : m_dialogs(dialogs)
    {
        m_dialogs.clearScriptedAnswers();
        m_dialogs.setTraceSink([this](const QString& line) {
            lines << line;
            if (onBox)
                onBox(line);
        });
    }
    ~DialogLog()
    {
        m_dialogs.setTraceSink({});
        m_dialogs.clearScriptedAnswers();
    }
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    QStringList lines;
    std::function<void(const QString&)> onBox;

private:
    UserDialogs& m_dialogs;
};

} // namespace phv::test
