/*
 * Turns the argument list into an ExportParameters value. The language is taken from behind the
 * first argument's equals sign, whatever its key is; a later pass matches the keys without regard
 * to case and stores their values. Parameters with an unknown key change nothing but are still
 * remembered for the error line.
 */
#include "export_tool/ExportParameters.h"

#include "common/ProgramCommandLines.h"

namespace {

// Each end loses at most one quote, independently of the other, so a text with just a leading
// quote is stripped too. A single character comes back unchanged, even when it is a quote.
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
        // Once the value reaches 10^15 further digits are skipped, so it stays below 10^16 and
        // cannot overflow.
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
    // A pass of its own over the whole list, so help is found even behind a blank argument, which
    // ends the main loop below.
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
        // A blank argument ends the parsing: what follows it is neither applied nor remembered.
        if (parameter.isEmpty())
            break;
        parameters.remembered << parameter;
        // Split at the first equals sign, so a value may hold more of them: SALIDA=a=b.csv gives
        // "a=b.csv".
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
            // Set even for an empty value, which keeps an empty SALIDA apart from a missing one.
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
    return phv::cli::usageText(phv::cli::exportToolSpec());
}
