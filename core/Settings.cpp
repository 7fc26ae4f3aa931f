#include "core/Settings.h"

#include "core/UserDialogs.h"
#include "common/AtomicFile.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "common/TrimmedLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phv::settings {

namespace {
// Used for both writing and reading, and compared with whole lines, so a changed spelling would
// make existing files read as having no sections.
const QString kConfigSection = QStringLiteral("[Config]");
const QString kProjectSection = QStringLiteral("[PROYECTOINFO]");
} // namespace

QString defaultPath()
{
    return phv::inProgramFolder(fileName());
}

void takeLocationChoices(STRProyecto& project, const LocationChoices& choices)
{
    // Takes the code out of the brackets: "Spain (ES)" gives "ES)", and the chop leaves "ES".
    // Trimming first makes sure the bracket is the last character. A text without a bracket gives
    // an empty code.
    QString code = choices.countryText.section(QLatin1Char('('), 1, 1).trimmed();
    if (!code.isEmpty())
        code.chop(1);
    project.paisCODIGO = code;
    project.comunidadID = choices.communityIndex;
    project.provinciaID = choices.provinceIndex;
    project.localidadID = choices.localityIndex;
}

namespace {

void readLines(const QStringList& lines, STRconfig& config, STRProyecto& project)
{
    // Lines that are no section line, such as the heading and version, are passed over.
    for (int i = 0; i < lines.size(); ++i) {
        const bool isConfig = lines.at(i) == kConfigSection;
        if (!isConfig && lines.at(i) != kProjectSection)
            continue;
        // A section line directly followed by a section line has no object of its own.
        if (i + 1 >= lines.size() || lines.at(i + 1) == kConfigSection || lines.at(i + 1) == kProjectSection)
            continue;
        const QString json = lines.at(++i);
        if (isConfig) {
            settingsFromJson(json, config);
        } else if (recordFromJson(json, project)) {
            // Only a project object actually read gets the run position reset; an ignored
            // section leaves the record alone.
            project.nficha = 1;
            project.pagina = 1;
            project.continuar = 0;
        }
    }
    // Set on every read, whatever the file held and even when there was none.
    config.webSite = 1;
}

} // namespace

QString exportChoicesPath(const QString& settingsPath)
{
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("placeharvest_export.cfg"));
}

bool read(const QString& path, STRconfig& config, STRProyecto& project)
{
    QStringList lines;
    const bool opened = readTrimmedLines(path, lines);
    readLines(opened ? lines : QStringList(), config, project);
    if (opened) {
        QStringList choices;
        readTrimmedLines(exportChoicesPath(path), choices);
        config.exportarPlano = choices.contains(QStringLiteral("exportarPlano=1")) ? 1 : 0;
        config.exportarColumnasExtra = choices.contains(QStringLiteral("exportarColumnasExtra=1")) ? 1 : 0;
    }
    return opened;
}

void readText(const QString& text, STRconfig& config, STRProyecto& project)
{
    readLines(trimmedLines(text.toUtf8()), config, project);
}

bool read(AppContext& context)
{
    return read(defaultPath(), context.config, context.proyecto);
}

QString buildText(const STRconfig& config, const STRProyecto& project, const QDateTime& savedAt)
{
    bool configOk = false;
    bool projectOk = false;
    const QString configJson = recordToJson(config, &configOk);
    const QString projectJson = recordToJson(project, &projectOk);
    // An empty text is the failure sign that save() checks for, so a half-converted record never
    // reaches the file.
    if (!configOk || !projectOk)
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("PLACEHARVEST ") + savedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + crlf +
           QStringLiteral("VERSION:2.9p") + crlf + kConfigSection + crlf + configJson + crlf + kProjectSection + crlf +
           projectJson + crlf;
}

bool save(const QString& path, const STRconfig& config, STRProyecto& project, const LanguageTable& language,
          UserDialogs& dialogs, const std::optional<LocationChoices>& choices)
{
    if (choices)
        takeLocationChoices(project, *choices);
    const QString text = buildText(config, project, QDateTime::currentDateTime());
    // Written to a temporary file and renamed, so a crash while saving keeps the old settings.
    // The choices file exists only for a choice away from its default.
    const QString choicesPath = exportChoicesPath(path);
    QByteArray chosen;
    if (config.exportarPlano)
        chosen += "exportarPlano=1\r\n";
    if (config.exportarColumnasExtra)
        chosen += "exportarColumnasExtra=1\r\n";
    const bool choicesKept = !chosen.isEmpty() ? writeFileAtomically(choicesPath, chosen)
                                               : (!QFileInfo::exists(choicesPath) || QFile::remove(choicesPath));
    if (text.isEmpty() || !writeFileAtomically(path, text.toUtf8()) || !choicesKept) {
        dialogs.inform(language.message(msg::WriteError), language.message(msg::SettingsNotSaved),
                       phv::dialogs::Icon::Error);
        return false;
    }
    return true;
}

bool save(AppContext& context, const std::optional<LocationChoices>& choices)
{
    return save(defaultPath(), context.config, context.proyecto, context.language, *context.dialogs, choices);
}

} // namespace phv::settings
