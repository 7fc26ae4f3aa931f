/*
 * Turns the tool's arguments into an ExportParameters: the shared command line parser splits them
 * by the export tool's table, and a loop sorts the parameters into fields by key. Keys not given
 * keep the struct's defaults. The function letter is not checked here; functionIsValid() does that
 * for the caller.
 */
#include "export_tool/ExportParameters.h"

#include "common/ProgramCommandLines.h"

namespace {

QString withoutEnclosingQuotes(const QString& text)
{
    QString value = text;
    // Each end is checked on its own, so an opening quote without a closing one goes too; a lone
    // quote character is too short and stays.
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
        // Digits past this limit are read but dropped, which keeps the value below 10^16 and clear
        // of overflow: 12345678901234567890 gives 1234567890123456.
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
    parameters.parsed = phv::cli::parse(phv::cli::exportToolSpec(), arguments);
    parameters.helpRequested = parameters.parsed.help;
    for (const phv::cli::Parameter& parameter : parameters.parsed.parameters) {
        // The first parameter names the language, whatever its key.
        if (parameter.position == 0)
            parameters.language = parameter.value.trimmed().toLower();
        // Done before the key is looked at, so the error line shows parameters with unknown keys
        // as well. When a key comes twice, the later value replaces the earlier.
        parameters.remembered << parameter.text;
        if (parameter.key == QLatin1String("FUNCION"))
            parameters.function = parameter.value;
        else if (parameter.key == QLatin1String("RUTAPROYECTO"))
            parameters.projectFolder = withoutEnclosingQuotes(parameter.value);
        else if (parameter.key == QLatin1String("HORARIOEN1COL"))
            parameters.hoursInOneColumn = int(leadingInteger(parameter.value));
        else if (parameter.key == QLatin1String("OPINIONESEN1FILA"))
            parameters.reviewsInOneRow = int(leadingInteger(parameter.value));
        else if (parameter.key == QLatin1String("PLANO"))
            parameters.plain = int(leadingInteger(parameter.value));
        else if (parameter.key == QLatin1String("COLUMNASEXTRA"))
            parameters.extraColumns = int(leadingInteger(parameter.value));
        else if (parameter.key == QLatin1String("SALIDA")) {
            // Set even when the value is empty, so a given SALIDA is told apart from a missing
            // one.
            parameters.hasOutputName = true;
            parameters.outputName = withoutEnclosingQuotes(parameter.value.trimmed());
        }
    }
    return parameters;
}

QString parameterErrorLine(const ExportParameters& parameters)
{
    return QStringLiteral("Error en parametros: ") + parameters.remembered.join(QLatin1Char('\n'));
}

QString exportUsageText()
{
    return phv::cli::usageText(phv::cli::exportToolSpec());
}
