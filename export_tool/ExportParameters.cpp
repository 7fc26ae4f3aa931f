#include "export_tool/ExportParameters.h"

namespace {

QString withoutEnclosingQuotes(const QString& text)
{
    QString value = text;
    if (value.size() >= 2) {
        if (value.startsWith(QLatin1Char('"')))
            value.remove(0, 1);
        if (value.endsWith(QLatin1Char('"')))
            value.chop(1);
    }
    return value;
}

} // namespace

long long leadingInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    int position = 0;
    bool negative = false;
    if (position < trimmed.size() && (trimmed[position] == QLatin1Char('-') || trimmed[position] == QLatin1Char('+'))) {
        negative = trimmed[position] == QLatin1Char('-');
        ++position;
    }
    long long value = 0;
    bool anyDigit = false;
    for (; position < trimmed.size(); ++position) {
        const QChar c = trimmed[position];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        anyDigit = true;
        if (value < 1000000000000000LL)
            value = value * 10 + (c.unicode() - '0');
    }
    if (!anyDigit)
        return 0;
    return negative ? -value : value;
}

ExportParameters parseExportParameters(const QStringList& arguments)
{
    ExportParameters parameters;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            parameters.helpRequested = true;
    }
    if (arguments.isEmpty())
        return parameters;

    const QString first = arguments.first();
    const int firstEquals = first.indexOf(QLatin1Char('='));
    if (firstEquals >= 0)
        parameters.language = first.mid(firstEquals + 1).trimmed().toLower();

    for (const QString& argument : arguments) {
        const QString parameter = argument.trimmed();
        if (parameter.isEmpty())
            break;
        parameters.remembered << parameter;
        const int equals = parameter.indexOf(QLatin1Char('='));
        const QString key = (equals >= 0 ? parameter.left(equals) : parameter).trimmed().toUpper();
        const QString value = equals >= 0 ? parameter.mid(equals + 1) : QString();
        if (key == QLatin1String("FUNCION"))
            parameters.function = value;
        else if (key == QLatin1String("RUTAPROYECTO"))
            parameters.projectFolder = value;
        else if (key == QLatin1String("HORARIOEN1COL"))
            parameters.hoursInOneColumn = int(leadingInteger(value));
        else if (key == QLatin1String("OPINIONESEN1FILA"))
            parameters.reviewsInOneRow = int(leadingInteger(value));
        else if (key == QLatin1String("SALIDA")) {
            parameters.hasOutputName = true;
            parameters.outputName = withoutEnclosingQuotes(value.trimmed());
        }
    }
    parameters.projectFolder = withoutEnclosingQuotes(parameters.projectFolder);
    return parameters;
}

QString parameterErrorLine(const ExportParameters& parameters)
{
    return QStringLiteral("Error en parametros: ") + parameters.remembered.join(QLatin1Char('\n'));
}

QString exportUsageText()
{
    return QStringLiteral(
        "phvexport_v2: exports the records of a Placeharvest project to CSV, XLSX, XLS, JSON Lines or\n"
        "GeoJSON.\n"
        "\n"
        "Usage: phvexport_v2.dat IDIOMA=<language> FUNCION=<C|X|J|G> RUTAPROYECTO=<folder/>\n"
        "                        HORARIOEN1COL=<0|1> OPINIONESEN1FILA=<0|1> [SALIDA=<file>]\n"
        "\n"
        "  IDIOMA=<language>      must come first: english, spanish or the name of a .lang file\n"
        "                         in the program folder\n"
        "  FUNCION=C              CSV export (TAB separated, quoted fields)\n"
        "  FUNCION=X              spreadsheet export: XLSX, or XLS for a name ending in .xls\n"
        "  FUNCION=J              JSON Lines export (.jsonl): one JSON object per place\n"
        "  FUNCION=G              GeoJSON export (.geojson): the places with coordinates\n"
        "  RUTAPROYECTO=<folder/> project folder holding $phv_scrap.tmp and tmp_0001.xlsx ...;\n"
        "                         may be enclosed in double quotes\n"
        "  HORARIOEN1COL=1        opening hours in one column; 0 = one column per weekday\n"
        "  OPINIONESEN1FILA=1     all reviews of a place in one cell; 0 = one row per review\n"
        "  SALIDA=<file>          write to this file without asking: no file dialog and no\n"
        "                         message box; the final message is printed as the last line\n"
        "  --help                 print this text\n"
        "\n"
        "Exit code: 1 when the file was written (or the dialog was cancelled), 0 on failure.\n");
}
