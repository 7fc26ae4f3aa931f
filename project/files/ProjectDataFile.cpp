#include "project/files/ProjectDataFile.h"

#include "common/AtomicFile.h"
#include "common/RecordJson.h"
#include "common/TrimmedLines.h"

#include <QFile>
#include <QFileInfo>

namespace phv::datafile {

namespace {
const QString kConfigSection = QStringLiteral("[Config]");
const QString kProjectSection = QStringLiteral("[DATOS_PROYECTO]");
} // namespace

QString pathFor(const STRProyecto& project)
{
    return project.rutaPROYECTO + fileName();
}

QString buildText(const STRconfig& config, STRProyecto& project, const QString& keywords)
{
    project.keywords = keywords.trimmed();
    bool ok = false;
    const QString configJson = recordToJson(config, &ok);
    if (!ok)
        return QStringLiteral("Error: CreateJSON, STRconfig: ");
    const QString projectJson = recordToJson(project, &ok);
    if (!ok)
        return QStringLiteral("Error: CreateJSON, STRProyecto: ");
    return kConfigSection + QLatin1Char('\n') + configJson + QLatin1Char('\n') + kProjectSection + QLatin1Char('\n') +
           projectJson;
}

bool isFailureText(const QString& text)
{
    return text.left(5).trimmed().toUpper() == QLatin1String("ERROR");
}

bool write(const STRconfig& config, STRProyecto& project, const QString& keywords, QString* error)
{
    if (project.rutaPROYECTO.isEmpty()) {
        if (error)
            *error = QStringLiteral("no project folder");
        return false;
    }
    const QString text = buildText(config, project, keywords);
    if (isFailureText(text)) {
        if (error)
            *error = text;
        return false;
    }
    return writeFileAtomically(pathFor(project), text.toUtf8(), error);
}

ReadResult read(const QString& path, STRconfig& config, STRProyecto& project, const QString& currentLanguage)
{
    ReadResult result;
    QStringList lines;
    if (!readTrimmedLines(path, lines))
        return result;

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const bool isConfig = line == kConfigSection;
        if (!isConfig && line != kProjectSection)
            continue;
        // A section followed directly by the other section has no object: leave that line
        // to be read as a section.
        if (i + 1 >= lines.size() || lines.at(i + 1) == kConfigSection || lines.at(i + 1) == kProjectSection)
            continue;
        const QString json = lines.at(++i);
        if (json.isEmpty())
            continue;
        if (isConfig) {
            if (recordFromJson(json, config))
                result.configLoaded = true;
        } else if (recordFromJson(json, project)) {
            result.projectLoaded = true;
            project.rutaPROYECTO = QFileInfo(path).absolutePath();
            if (!project.rutaPROYECTO.endsWith(QLatin1Char('/')))
                project.rutaPROYECTO += QLatin1Char('/');
            if (project.idiomaProyecto.isEmpty())
                project.idiomaProyecto = currentLanguage;
        }
    }
    return result;
}

} // namespace phv::datafile
