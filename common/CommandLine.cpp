/*
 * Turns a program's arguments into named values and builds its help and version texts, all driven
 * by one ProgramSpec table. A caller takes the arguments from argumentsOf, runs them through
 * parse, then hands the result to answerEarly before acting on the values. parse prints nothing:
 * it only records errors and the help and version requests in a ParsedLine, and answerEarly does
 * the printing. The same option table feeds both the matching and the usage text, so the two stay
 * in step.
 */
#include "common/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

#ifndef PHV_BUILD_COMMIT
// Applies only when the build does not define the macro, which has to be a narrow string because
// buildCommit reads it as Latin-1.
#define PHV_BUILD_COMMIT ""
#endif

namespace phv::cli {

namespace {

const char* const kVersion = "2.9p";

// The result points into spec.options, so it is valid only while that list lives unchanged. Dashed
// options and their aliases match exactly, words in either case.
const OptionSpec* findOption(const ProgramSpec& spec, const QString& argument)
{
    for (const OptionSpec& option : spec.options) {
        switch (option.kind) {
        case ArgumentKind::Switch:
        case ArgumentKind::Value:
        case ArgumentKind::OptionalValue:
            if (argument == option.name || (!option.alias.isEmpty() && argument == option.alias))
                return &option;
            break;
        case ArgumentKind::Word:
            if (argument.compare(option.name, Qt::CaseInsensitive) == 0)
                return &option;
            break;
        // Keys are left to findKey, so a key's name typed without "=" is not taken for an option.
        case ArgumentKind::KeyValue:
            break;
        }
    }
    return nullptr;
}

const OptionSpec* findKey(const ProgramSpec& spec, const QString& key)
{
    for (const OptionSpec& option : spec.options)
        if (option.kind == ArgumentKind::KeyValue && key.compare(option.name, Qt::CaseInsensitive) == 0)
            return &option;
    return nullptr;
}

bool hasKeys(const ProgramSpec& spec)
{
    for (const OptionSpec& option : spec.options)
        if (option.kind == ArgumentKind::KeyValue)
            return true;
    return false;
}

// Gives forms such as "-o, --out FILE", "--log [FILE]" or "size=N".
QString optionLabel(const OptionSpec& option)
{
    QString label;
    if (!option.alias.isEmpty())
        label = option.alias + QStringLiteral(", ");
    label += option.name;
    if (option.kind == ArgumentKind::Value)
        label += QLatin1Char(' ') + option.valueName;
    else if (option.kind == ArgumentKind::OptionalValue)
        label += QStringLiteral(" [") + option.valueName + QLatin1Char(']');
    else if (option.kind == ArgumentKind::KeyValue)
        label += QLatin1Char('=') + option.valueName;
    return label;
}

// The words of `paragraph` in lines of at most `width` characters (a longer word alone).
QStringList wrapped(const QString& paragraph, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 counts the joining space: at width 52, a line of 48 takes a word of 3 but not one
        // of 4.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Added even when empty, so a blank paragraph still yields one line and blank lines in help
    // texts survive.
    lines << line;
    return lines;
}

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// Stops at the first error, keeping what was stored before it. A help or version request does not
// stop the loop, so a later mistake is still found.
ParsedLine parse(const ProgramSpec& spec, const QStringList& arguments)
{
    ParsedLine line;
    const bool keys = hasKeys(spec);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            line.version = true;
            continue;
        }
        QString name = argument;
        QString inlineValue;
        bool hasInlineValue = false;
        if (argument.startsWith(QLatin1String("--"))) {
            // Splits at the first "=": "--out=a=b" gives the name "--out" and the value "a=b".
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            if (equals > 0) {
                name = argument.left(equals);
                inlineValue = argument.mid(equals + 1);
                hasInlineValue = true;
            }
        }
        if (const OptionSpec* option = findOption(spec, name)) {
            if (option->kind == ArgumentKind::Value) {
                if (hasInlineValue) {
                    // Stored under the option's main name, even when the alias was typed, so
                    // callers look up one name.
                    line.values.insert(option->name, inlineValue);
                } else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1String("--"))) {
                    // The increment consumes the value so that the loop does not read it again.
                    // Only a leading "--" is refused here, so "-5" can be a value.
                    line.values.insert(option->name, arguments.at(++i));
                } else {
                    line.error = QStringLiteral("option %1 needs a value (%2)").arg(option->name, option->valueName);
                    return line;
                }
            } else if (option->kind == ArgumentKind::OptionalValue) {
                // Stricter than a required value: a following argument with even one dash is left
                // for the next round, and the option is stored with a null string.
                if (hasInlineValue)
                    line.values.insert(option->name, inlineValue);
                else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                    line.values.insert(option->name, arguments.at(++i));
                else
                    line.values.insert(option->name, QString());
            } else if (hasInlineValue) {
                line.error = QStringLiteral("option %1 takes no value").arg(option->name);
                return line;
            } else {
                line.values.insert(option->name, QString());
            }
            continue;
        }
        // Must come after the option lookup, or declared dashed options would be rejected too.
        // Undeclared ones such as "-5" never reach the positionals.
        if (argument.startsWith(QLatin1Char('-'))) {
            line.error = QStringLiteral("unknown option %1").arg(name);
            return line;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // "=x" has no key and falls through to the positionals, as does "a=b" when the spec
        // declares no keys. The key is trimmed but the value is not: "size = 10" as one argument
        // gives "size" and " 10".
        if (keys && equals > 0) {
            const QString key = argument.left(equals).trimmed();
            if (const OptionSpec* option = findKey(spec, key)) {
                line.values.insert(option->name, argument.mid(equals + 1));
                continue;
            }
            if (spec.unknownKeysIgnored) {
                // Keeps the whole text, key and "=" included, so the caller can still split it.
                line.others << argument;
                continue;
            }
            line.error = QStringLiteral("unknown parameter %1").arg(key);
            return line;
        }
        if (spec.barePositionals) {
            line.others << argument;
            continue;
        }
        line.error = QStringLiteral("unexpected argument %1").arg(argument);
        return line;
    }
    return line;
}

QString usageText(const ProgramSpec& spec)
{
    QString text = spec.program + QStringLiteral(": ") + spec.summary + QStringLiteral("\n\nUsage:\n");
    for (const QString& form : spec.synopsis)
        text += QStringLiteral("  ") + spec.program + (form.isEmpty() ? QString() : QStringLiteral(" ") + form) +
                QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    // A copy, because the two options that parse handles by itself are added for display only.
    QVector<OptionSpec> options = spec.options;
    options.append({QStringLiteral("--help"),
                    ArgumentKind::Switch,
                    {},
                    QStringLiteral("print this text and end"),
                    QStringLiteral("-h")});
    options.append({QStringLiteral("--version"),
                    ArgumentKind::Switch,
                    {},
                    QStringLiteral("print the version (and the build's commit) and end"),
                    {}});
    constexpr int kColumn = 28;
    constexpr int kWidth = 80;
    for (const OptionSpec& option : options) {
        const QString label = QStringLiteral("  ") + optionLabel(option);
        // A line break in the help text is kept as a break, and each piece is wrapped to the 52
        // characters right of the column.
        QStringList helpLines;
        for (const QString& paragraph : option.help.split(QLatin1Char('\n')))
            helpLines << wrapped(paragraph, kWidth - kColumn);
        text += label;
        // At least two spaces must separate label and help: a label of 26 characters is padded to
        // 28, one of 27 pushes its help to the next line.
        if (label.size() + 2 > kColumn)
            text += QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '));
        else
            text += QString(kColumn - label.size(), QLatin1Char(' '));
        text += helpLines.join(QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '))) + QLatin1Char('\n');
    }
    // The epilogue's paragraphs, wrapped like the options.
    for (const QString& paragraph : spec.epilogue.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        text +=
            QLatin1Char('\n') +
            wrapped(QString(paragraph).replace(QLatin1Char('\n'), QLatin1Char(' ')), kWidth).join(QLatin1Char('\n')) +
            QLatin1Char('\n');
    return text;
}

QString buildCommit()
{
    return QString::fromLatin1(PHV_BUILD_COMMIT);
}

QString versionText(const QString& program)
{
    QString text = program + QLatin1Char(' ') + QLatin1String(kVersion);
    if (!buildCommit().isEmpty())
        text += QStringLiteral(" (commit ") + buildCommit() + QLatin1Char(')');
    return text;
}

// Returns -1 when nothing was printed and the program should go on, otherwise 2 for an error or 0
// for an answered request. Errors are tested first, so a bad option beside "--help" still gives 2.
int answerEarly(const ProgramSpec& spec, const ParsedLine& line)
{
    if (!line.error.isEmpty()) {
        write(stderr, spec.program + QStringLiteral(": ") + line.error + QLatin1Char('\n') + usageText(spec));
        return 2;
    }
    if (line.help) {
        write(stdout, usageText(spec));
        return 0;
    }
    if (line.version) {
        write(stdout, versionText(spec.program) + QLatin1Char('\n'));
        return 0;
    }
    return -1;
}

// Starts at 1 to skip the program's own name, and needs no application object.
QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace phv::cli
