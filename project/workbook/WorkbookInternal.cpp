/*
 * Converts cell texts to and from the form an XLSX part can carry, parses cell references, prints
 * numbers, and moves finished files into place. escapeForXlsx and unescapeXlsx rest on the same
 * isEscapeAt test, so a literal escape in a text survives both. A save builds its file under the
 * name from siblingTemporaryPath and then hands it to replaceFile.
 */
#include "project/workbook/WorkbookInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace phv::workbook::detail {

static bool isHex(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

static bool isEscapeAt(const QString& text, int i)
{
    // The length test comes first, so the indexing below stays inside the text.
    if (i + 7 > text.size() || text[i] != QLatin1Char('_') || text[i + 1] != QLatin1Char('x') ||
        text[i + 6] != QLatin1Char('_'))
        return false;
    for (int k = 2; k < 6; ++k) {
        if (!isHex(text[i + k]))
            return false;
    }
    return true;
}

static void appendEscape(QString& out, ushort code)
{
    out += QLatin1String("_x") + QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
           QLatin1Char('_');
}

QString withoutLoneSurrogates(const QString& text)
{
    QString out = text;
    const int n = out.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = out[i];
        // A valid pair is passed as a whole. Replacements are one unit for one unit, so n stays
        // right.
        if (c.isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString escapeForXlsx(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (u == 0 || u == 0xFFFE || u == 0xFFFF) {
            appendEscape(out, u);
        } else if (u == '_' && isEscapeAt(text, i)) {
            // Only the underscore is escaped: "_x0041_" becomes "_x005F_x0041_", and decoding
            // yields "_" followed by the untouched "x0041_".
            appendEscape(out, '_');
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapeXlsx(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (text[i] == QLatin1Char('_') && isEscapeAt(text, i)) {
            out += QChar(ushort(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            // Together with the loop's ++i this passes all seven characters, so a decoded "_"
            // cannot start another escape.
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString siblingTemporaryPath(const QString& target)
{
    const QFileInfo info(target);
    // Staying in the target's folder matters because a rename cannot in general cross file
    // systems.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

bool replaceFile(const QString& temporary, const QString& target, QString* error)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) == 0)
        return true;
    // Saved at once, because removing the file may overwrite errno.
    const int code = errno;
    QFile::remove(temporary);
    if (error)
        *error = QStringLiteral("cannot replace %1: %2")
                     .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

bool parseCellReference(const char* ref, int* row, int* col)
{
    if (!ref)
        return false;
    long c = 0;
    const char* p = ref;
    while (*p == '$')
        ++p;
    const char* letters = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        const int v = (*p >= 'a' ? *p - 'a' : *p - 'A') + 1;
        // Letters count from A = 1, so "AB" gives 1 * 26 + 2 = 28, which is column 27 counted from
        // 0.
        c = c * 26 + v;
        // This bounds the arithmetic only; a result may still exceed the format's limits.
        if (c > 1000000)
            return false;
        ++p;
    }
    if (p == letters)
        return false;
    while (*p == '$')
        ++p;
    long r = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > 100000000)
            return false;
        ++p;
    }
    // Rejects "A0" and trailing text as in "A1:B2"; the outputs are written only on success.
    if (p == digits || *p != '\0' || r < 1)
        return false;
    *row = int(r - 1);
    *col = int(c - 1);
    return true;
}

QString numberText(double value)
{
    // The bound keeps the cast to qint64 in range.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

} // namespace phv::workbook::detail
