// phvsign: signs what the update server publishes. Folders may be given relative to the
// working directory.
//   phvsign keygen <secret key file>
//   phvsign release --key <secret key file> --stamp <build stamp> --base <address> [--program <name>] <folder>
//   phvsign sign --key <secret key file> <folder>
//   phvsign pubkey --key <secret key file>

#include "ReleaseSigner.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& text)
{
    std::fprintf(stderr, "phvsign: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Signs Placeharvest updates.\n"
                       "  keygen <secret key file>   make a key pair; prints the public key for endpoints.json\n"
                       "  release <folder>           write lastversion.dat (every file with its size and SHA-256) and\n"
                       "                             its signature lastversion.dat.sig (--key, --stamp, --base)\n"
                       "  sign <folder>              sign every file (the companion-file folder) (--key)\n"
                       "  pubkey                     print the public key of --key"));
    parser.addHelpOption();
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Secret key file."), QStringLiteral("file"));
    const QCommandLineOption stamp(QStringLiteral("stamp"), QStringLiteral("Published build stamp."),
                                   QStringLiteral("digits"));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Address the release folder is served at."),
                                  QStringLiteral("url"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("Program file (default placeharvest)."),
                                     QStringLiteral("name"), QStringLiteral("placeharvest"));
    parser.addOptions({key, stamp, base, program});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen, release, sign or pubkey"));
    // Handles --help and unknown options itself by printing and ending the process, so the code
    // below sees only a command line that parsed.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    // value(0) gives an empty string when no command was typed, which then matches none of the
    // commands.
    const QString command = arguments.value(0);
    QString error;
    // Comes before the --key test because this command makes the key. Its file is a positional
    // argument, and only the public key goes to standard output, so the output can be captured as
    // it is.
    if (command == QLatin1String("keygen") && arguments.size() == 2) {
        QString publicKey;
        if (!phvsign::generateKey(arguments.at(1), &publicKey, &error))
            return fail(error);
        std::printf("%s\n", qPrintable(publicKey));
        return 0;
    }
    // Everything from here on needs an existing key. A mistyped command without --key therefore
    // gets this message and not the help text.
    if (!parser.isSet(key))
        return fail(QStringLiteral("--key is needed (see --help)"));
    QByteArray secretKey;
    if (!phvsign::loadSecretKey(parser.value(key), &secretKey, &error))
        return fail(error);
    // The argument counts include the command itself: 1 here, 2 where a folder follows.
    if (command == QLatin1String("pubkey") && arguments.size() == 1) {
        std::printf("%s\n", qPrintable(phvsign::publicKeyHexOf(secretKey)));
        return 0;
    }
    if (command == QLatin1String("sign") && arguments.size() == 2) {
        QStringList files;
        if (!phvsign::signFolder(arguments.at(1), secretKey, &files, &error))
            return fail(error);
        std::printf("signed %lld files\n", static_cast<long long>(files.size()));
        return 0;
    }
    if (command == QLatin1String("release") && arguments.size() == 2) {
        // --program is not asked for because it has a default value; the stamp and the base
        // address have none. Their form is checked in signRelease.
        if (!parser.isSet(stamp) || !parser.isSet(base))
            return fail(QStringLiteral("release needs --stamp and --base"));
        if (!phvsign::signRelease(arguments.at(1), secretKey, parser.value(program), parser.value(stamp),
                                  parser.value(base), &error))
            return fail(error);
        std::printf("wrote lastversion.dat and lastversion.dat.sig in %s\n", qPrintable(arguments.at(1)));
        return 0;
    }
    // Reached when a key was loaded but the command is unknown or has the wrong number of
    // arguments. showHelp ends the process with code 2, so nothing needs to be returned, and code
    // 1 stays the mark of a failed command.
    parser.showHelp(2);
}
