#pragma once
// One parser for the command lines of our programs: options ("--name", "--name VALUE",
// "--name=VALUE", a short alias such as "-h"), the bare words some programs take
// ("autoinicio", "-update") and KEY=VALUE parameters. The same table gives the usage text, so
// --help, the README and the manual pages name the same options.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace phv::cli {

enum class ArgumentKind {
    Switch,   // --name
    Value,    // --name VALUE or --name=VALUE
    Word,     // a bare word, compared without case ("autoinicio", "-update")
    KeyValue, // KEY=VALUE, the key compared without case
    OptionalValue, // --name, --name VALUE (one not starting with '-') or --name=VALUE
};

struct OptionSpec
{
    QString name; // "--batch", "autoinicio", "FUNCION"
    ArgumentKind kind = ArgumentKind::Switch;
    QString valueName; // "KEYWORDS_FILE"; shown in the usage
    QString help;      // may hold several lines
    QString alias;     // "-h"
};

struct ProgramSpec
{
    QString program;      // as the user types it
    QString summary;      // one line
    QStringList synopsis; // the forms, after the program's name
    QVector<OptionSpec> options;
    QString epilogue;                // exit codes, environment, files
    bool unknownKeysIgnored = false; // KEY=VALUE with another key: kept in `parameters`
    bool barePositionals = false;    // other arguments without a leading "-" are kept in `parameters`
    bool parametersEndAtEmpty = false; // an empty argument ends the parameters (the options are still read)
};

// A KEY=VALUE parameter, or a bare word the table lets through, as it was read.
struct Parameter
{
    QString key;      // before the first "=" (the whole word without one), trimmed; the table's spelling
    QString value;    // after the first "="; empty without one
    QString text;     // the argument, trimmed
    int position = 0; // among the arguments
};

struct ParsedLine
{
    QStringList arguments;          // as given, for the lines passed on to other processes
    QHash<QString, QString> values; // by the option's name; "" for a switch or a word
    QVector<Parameter> parameters;  // in order
    bool help = false;
    bool version = false;
    QString error; // one line naming the faulty argument

    bool isSet(const QString& name) const { return values.contains(name); }
    QString value(const QString& name) const { return values.value(name); }
};

// `arguments` without the program's own path. --help / -h and --version are always known.
ParsedLine parse(const ProgramSpec& spec, const QStringList& arguments);

// `arguments` without every occurrence of the option `name` and its value.
QStringList withoutOption(const ProgramSpec& spec, const QStringList& arguments, const QString& name);

// The usage: summary, synopsis, every option with its help, the epilogue.
QString usageText(const ProgramSpec& spec);

// "<program> 2.9p", with the build's commit when it is known.
QString versionText(const QString& program);
QString buildCommit();

// Answers --help (standard output, 0), --version (standard output, 0) and a faulty line (the
// error and the usage on standard error, 2). -1: none of them, the program goes on.
int answerEarly(const ProgramSpec& spec, const ParsedLine& line);

// The arguments as the process got them (argv[1..]), decoded like QCoreApplication does.
QStringList argumentsOf(int argc, char** argv);

} // namespace phv::cli
