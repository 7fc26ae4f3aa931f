#pragma once
// The command line of the export tool: KEY=VALUE parameters, the first one naming the
// interface language. Read once, with the tool's table (common/ProgramCommandLines.h).

#include "common/CommandLine.h"

#include <QString>
#include <QStringList>

struct ExportParameters
{
    QString language;      // trimmed and lower-cased value of the first parameter
    QString function;      // "C" (CSV), "X" (spreadsheet), "J" (JSON Lines), "G" (GeoJSON) or "D" (the change report), compared exactly
    QString projectFolder; // without enclosing double quotes
    int hoursInOneColumn = 0;
    int reviewsInOneRow = 0;
    int plain = 0;              // PLANO: 1 gives plain text for spreadsheets
    int extraColumns = 0;       // COLUMNASEXTRA: 1 adds the place id and status columns to CSV and spreadsheets
    bool hasOutputName = false; // SALIDA given: no dialog, no message box
    QString outputName;
    bool helpRequested = false;
    QStringList remembered; // every parameter as given, for the error line
    phv::cli::ParsedLine parsed; // --help, --version and a bad line live here

    bool functionIsValid() const
    {
        return function == QLatin1String("C") || function == QLatin1String("X") || function == QLatin1String("J") ||
               function == QLatin1String("G") || function == QLatin1String("D");
    }
};

ExportParameters parseExportParameters(const QStringList& arguments);

// "Error en parametros: " followed by the remembered parameters joined by LF.
QString parameterErrorLine(const ExportParameters& parameters);

// The text printed by --help.
QString exportUsageText();

// Decimal conversion of a leading integer ("12abc" -> 12, "abc" -> 0), as used for the
// flags of the command line and the integer columns of a record.
long long leadingInteger(const QString& text);
