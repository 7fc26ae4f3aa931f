#pragma once
// Shared helpers of the workbook tests: sample texts and independent readers run through
// /usr/bin/python3.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace workbooktest {

struct Sample
{
    const char* label;
    QString text;
    QString stored; // what every reader gets back (lone surrogates become U+FFFD)
};

inline QString repeated(const QString& unit, int length)
{
    QString out;
    while (out.size() < length)
        out += unit;
    out.truncate(length);
    return out;
}

inline std::vector<Sample> samples()
{
    QString controls;
    for (ushort c = 1; c < 0x20; ++c)
        controls += QChar(c);
    QString longMixed = repeated(QStringLiteral("Línea\r\nñ\t😀 <&> "), 32767);
    if (longMixed[32766].isHighSurrogate())
        longMixed[32766] = QLatin1Char('x');
    std::vector<Sample> all = {
        {"plain", QStringLiteral("Bar Pepe"), {}},
        {"accents", QStringLiteral("Categoría: café, Nº Reviews, Straße, Ελληνικά, 日本語"), {}},
        {"line breaks", QStringLiteral("one\rtwo\nthree\r\nfour"), {}},
        {"tab", QStringLiteral("a\tb\t"), {}},
        {"edges", QStringLiteral("  blanks around  "), {}},
        {"xml specials", QStringLiteral("<b>&amp; \"quoted\" 'single' ]]>"), {}},
        {"non-BMP", QStringLiteral("emoji 😀🎉 and 𝄞 music"), {}},
        {"controls", controls + QStringLiteral("end"), {}},
        {"nul", QString(QChar(0)) + QStringLiteral("after nul"), {}},
        {"noncharacters", QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y"), {}},
        {"literal escape", QStringLiteral("_x0041_ and _x000D_ stay literal, _x00 not"), {}},
        {"lone surrogates", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00),
         QStringLiteral("a\uFFFDb\uFFFD")},
        {"split pair", QStringLiteral("😀") + QChar(0xD83D), QStringLiteral("😀\uFFFD")},
        {"max ascii", repeated(QStringLiteral("abcdefghij"), 32767), {}},
        {"max mixed", longMixed, {}},
        {"max line breaks", repeated(QStringLiteral("\r"), 32767), {}},
        {"max emoji", repeated(QStringLiteral("😀"), 32766) + QStringLiteral("!"), {}},
    };
    for (auto& sample : all) {
        if (sample.stored.isNull())
            sample.stored = sample.text;
    }
    return all;
}

// Runs a helper script of this folder; returns its standard output, or sets *error.
inline QByteArray runScript(const QString& script, const QStringList& arguments, QString* error, int timeoutMs = 120000)
{
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/python3"));
    process.setArguments(QStringList{QStringLiteral(PHV_SOURCE_DIR "/tests/project/workbook/") + script} + arguments);
    process.start();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = script + QStringLiteral(" did not finish");
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return process.readAllStandardOutput();
}

struct ExternalCell
{
    QString type;
    QString text;
};

// Cells read by an independent reader script: (row, col) -> type and text.
inline std::map<std::pair<int, int>, ExternalCell> readExternally(const QString& script, const QString& path,
                                                                  QString* error, QString* sheetName = nullptr)
{
    std::map<std::pair<int, int>, ExternalCell> cells;
    const QByteArray output = runScript(script, {path}, error);
    if (!error->isEmpty())
        return cells;
    const QJsonObject root = QJsonDocument::fromJson(output).object();
    if (sheetName)
        *sheetName = root.value(QStringLiteral("sheet")).toString();
    for (const auto& value : root.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray cell = value.toArray();
        cells[{cell[0].toInt(), cell[1].toInt()}] = ExternalCell{cell[2].toString(), cell[3].toString()};
    }
    return cells;
}

} // namespace workbooktest
