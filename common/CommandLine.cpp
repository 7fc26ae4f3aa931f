/*
 * Reads a program's arguments against its declared options and answers help, version and errors.
 * parse walks the arguments once and collects values and parameters, stopping at the first error;
 * answerEarly turns that result into an exit code or lets the program go on. parse and
 * withoutOption share the same lookup, splitting and value rules, so both agree on which arguments
 * belong to an option. The usage text is built from the same declarations that drive the parsing.
 */
#include "common/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

#ifndef PHV_BUILD_COMMIT
// Without a commit from the build the text is empty, and versionText leaves out the bracket.
#define PHV_BUILD_COMMIT ""
#endif

namespace phv::cli {

namespace {

const char* const kVersion = "2.9p";

// Options and their aliases match by exact case, words in any case. Key=value entries are passed
// over here, so a bare argument spelled like a key is not taken for an option; findKey looks them
// up. The result points into spec and lives no longer than it.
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

// "--name=VALUE" split at its "="; any other argument is all name.
struct NamedArgument
{
    QString name;
    QString inlineValue;
    bool hasInlineValue = false;
};

// Splits at the first "=" only: "--out=a=b" gives the name "--out" and the value "a=b". An
// argument with a single dash is not split, so "-o=x" stays whole.
NamedArgument namedArgument(const QString& argument)
{
    NamedArgument named{argument, {}, false};
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (argument.startsWith(QLatin1String("--")) && equals > 0)
        named = {argument.left(equals), argument.mid(equals + 1), true};
    return named;
}

// Whether the argument after an option is its value: a required value may not look like an
// option ("--..."), an optional one not even like a short one ("-...").
bool takesNext(const OptionSpec& option, const QString& next)
{
    // A single dash is let through, so a negative number such as "-5" can be a required value.
    if (option.kind == ArgumentKind::Value)
        return !next.startsWith(QLatin1String("--"));
    if (option.kind == ArgumentKind::OptionalValue)
        return !next.startsWith(QLatin1Char('-'));
    return false;
}

// Outer blanks go from the whole text and from the key, but not from the start of the value: " Key
// = v " gives the key "Key" and the value " v". Without "=" the whole text is the key and the
// value stays unset.
Parameter parameterOf(const ProgramSpec& spec, const QString& argument, int position)
{
    Parameter parameter;
    parameter.text = argument.trimmed();
    parameter.position = position;
    const qsizetype equals = parameter.text.indexOf(QLatin1Char('='));
    parameter.key = (equals >= 0 ? parameter.text.left(equals) : parameter.text).trimmed();
    if (equals >= 0)
        parameter.value = parameter.text.mid(equals + 1);
    // A known key takes its declared spelling, so later lookups by that name work whatever case
    // the user typed.
    if (const OptionSpec* option = findKey(spec, parameter.key))
        parameter.key = option->name;
    return parameter;
}

// Builds the left column of the usage text, such as "-o, --out FILE", with an optional value in
// square brackets.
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
        // The 1 counts the blank before the word. An empty line takes its word unchecked, which is
        // how a word longer than the width gets a line of its own.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // Runs for an empty paragraph too and gives one empty line, so blank lines in a help text
    // survive.
    lines << line;
    return lines;
}

// Converts to the locale's encoding for the terminal and flushes, so the text is out before the
// program goes on or ends.
void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// Each argument is tried as help or version, then as a declared option, and only then as a
// parameter. On an error the line is returned at once, holding what was read up to there.
ParsedLine parse(const ProgramSpec& spec, const QStringList& arguments)
{
    ParsedLine line;
    line.arguments = arguments;
    const bool keys = hasKeys(spec);
    bool parametersEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Parsing goes on after help and version, so a later mistake is still found, and
            // answerEarly puts that error first.
            line.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            line.version = true;
            continue;
        }
        const NamedArgument named = namedArgument(argument);
        if (const OptionSpec* option = findOption(spec, named.name)) {
            // Only the two kinds that carry a value accept "=": a switch written "--name=1" is an
            // error, even with nothing after the "=".
            if (named.hasInlineValue && option->kind != ArgumentKind::Value &&
                option->kind != ArgumentKind::OptionalValue) {
                line.error = QStringLiteral("option %1 takes no value").arg(option->name);
                return line;
            }
            if (named.hasInlineValue) {
                // An inline value skips the takesNext test, so "--name=--x" is the way to pass a
                // value that looks like an option.
                line.values.insert(option->name, named.inlineValue);
            } else if (i + 1 < arguments.size() && takesNext(*option, arguments.at(i + 1))) {
                // Moves the index on, so the value is not read again as an argument of its own.
                line.values.insert(option->name, arguments.at(++i));
            } else if (option->kind == ArgumentKind::Value) {
                line.error = QStringLiteral("option %1 needs a value (%2)").arg(option->name, option->valueName);
                return line;
            } else {
                // Switches, words and optional values left out are stored with a null text: the
                // entry's presence tells that the option was given.
                line.values.insert(option->name, QString());
            }
            continue;
        }
        // Reached only by names findOption does not know; a lone "-" or a negative number outside
        // a value ends here too.
        if (argument.startsWith(QLatin1Char('-'))) {
            line.error = QStringLiteral("unknown option %1").arg(named.name);
            return line;
        }
        // After the empty argument that ends the parameters, further ones are dropped silently,
        // while options are still read and checked.
        if (parametersEnded)
            continue;
        if (spec.parametersEndAtEmpty && argument.trimmed().isEmpty()) {
            parametersEnded = true;
            continue;
        }
        // The position is the index in the full argument list, so options and their values count
        // towards it.
        const Parameter parameter = parameterOf(spec, argument, i);
        // The "=" must not come first: "=x" has no key and is treated as a bare argument. When the
        // program declares no keys, "a=b" is a bare argument as well.
        if (keys && argument.indexOf(QLatin1Char('=')) > 0) {
            if (findKey(spec, parameter.key)) {
                line.values.insert(parameter.key, parameter.value);
                line.parameters << parameter;
                continue;
            }
            // An ignored key is still kept among the parameters, but gets no entry in the values.
            if (spec.unknownKeysIgnored) {
                line.parameters << parameter;
                continue;
            }
            line.error = QStringLiteral("unknown parameter %1").arg(parameter.key);
            return line;
        }
        if (spec.barePositionals) {
            line.parameters << parameter;
            continue;
        }
        line.error = QStringLiteral("unexpected argument %1").arg(argument);
        return line;
    }
    return line;
}

// Removes each use of one option together with its value, for instance before arguments are handed
// on. The name may be the alias too, since both lead to the same entry; an undeclared name leaves
// the list unchanged.
QStringList withoutOption(const ProgramSpec& spec, const QStringList& arguments, const QString& name)
{
    const OptionSpec* option = findOption(spec, name);
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const NamedArgument named = namedArgument(arguments.at(i));
        if (!option || findOption(spec, named.name) != option) {
            kept << arguments.at(i);
            continue;
        }
        // Skips the following argument under the same test as parse; an inline value has already
        // gone with its option.
        if (!named.hasInlineValue && i + 1 < arguments.size() && takesNext(*option, arguments.at(i + 1)))
            ++i;
    }
    return kept;
}

QString usageText(const ProgramSpec& spec)
{
    QString text = spec.program + QStringLiteral(": ") + spec.summary + QStringLiteral("\n\nUsage:\n");
    for (const QString& form : spec.synopsis)
        text += QStringLiteral("  ") + spec.program + (form.isEmpty() ? QString() : QStringLiteral(" ") + form) +
                QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    // Works on a copy, because help and version are handled by parse itself and are not in the
    // program's own list.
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
    // Help texts start at column 28 and wrap at 80, which leaves them 52 characters a line.
    constexpr int kColumn = 28;
    constexpr int kWidth = 80;
    for (const OptionSpec& option : options) {
        const QString label = QStringLiteral("  ") + optionLabel(option);
        QStringList helpLines;
        for (const QString& paragraph : option.help.split(QLatin1Char('\n')))
            helpLines << wrapped(paragraph, kWidth - kColumn);
        text += label;
        // At least two blanks must separate label and help: a label of 26 characters, indent
        // included, still shares the line, while one of 27 puts its help on the next.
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

// Gives the exit code to end with, or -1 when the program should run. An error comes before help
// and version, goes to stderr with the usage text and gives 2; the other two go to stdout and give
// 0.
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

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    // Starts at 1 to leave out the program's own name, so positions in the parsed line count from
    // the first real argument as 0.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace phv::cli
