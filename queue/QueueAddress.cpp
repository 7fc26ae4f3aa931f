#include "queue/QueueAddress.h"

#include <QDir>
#include <QUrl>

namespace phv::queue {

namespace {

const QString kForm = QStringLiteral("postgresql://USER@HOST:PORT/DB");

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString passwordRefusal()
{
    return QStringLiteral("The job queue address must not hold a password: set PGPASSWORD or ~/.pgpass instead "
                          "(address form %1).")
        .arg(kForm);
}

// The user part, decoded as often as it is encoded ("postgres%3Apw", "postgres%253Apw"): any
// colon in it starts a password.
bool holdsPassword(const QString& userPart)
{
    QString text = userPart;
    for (int round = 0; round < 8; ++round) {
        if (text.contains(QLatin1Char(':')))
            return true;
        const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
        if (decoded == text)
            return false;
        text = decoded;
    }
    return true; // encoded deeper than any real user name
}

} // namespace

QString QueueAddress::displayText() const
{
    if (kind == Kind::Sqlite)
        return sqliteFile;
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, shownHost).arg(port).arg(database);
}

bool parseQueueAddress(const QString& text, const QString& projectFolder, QueueAddress* address, QString* error)
{
    QueueAddress result;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("sqlite")) {
        if (projectFolder.trimmed().isEmpty())
            return fail(error, QStringLiteral("The job queue needs a project folder for its file jobs.sqlite."));
        result.sqliteFile = QDir(projectFolder).filePath(QStringLiteral("jobs.sqlite"));
        if (address)
            *address = result;
        return true;
    }

    // Checked on the raw text so that a password is refused before it can appear in any message.
    const int schemeEnd = trimmed.indexOf(QLatin1String("://"));
    if (schemeEnd < 0 || trimmed.left(schemeEnd).toLower() != QLatin1String("postgresql"))
        return fail(error, QStringLiteral("Unknown job queue address: give %1, or no address for the project's "
                                          "jobs.sqlite (or \"sqlite\").")
                               .arg(kForm));
    const QString authority = trimmed.mid(schemeEnd + 3).section(QLatin1Char('/'), 0, 0);
    if (holdsPassword(authority.section(QLatin1Char('@'), 0, -2)))
        return fail(error, passwordRefusal());

    const QString portText = authority.section(QLatin1Char('@'), -1).section(QLatin1Char(']'), -1);
    if (portText.contains(QLatin1Char(':'))) {
        bool ok = false;
        const int port = portText.section(QLatin1Char(':'), -1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(error,
                        QStringLiteral("The job queue address has no valid port (1 to 65535; form %1).").arg(kForm));
        result.port = port;
    }

    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return fail(error, QStringLiteral("The job queue address is not a valid address (form %1).").arg(kForm));
    if (url.hasQuery() || url.hasFragment())
        return fail(
            error,
            QStringLiteral("The job queue address takes no options after the database name (form %1).").arg(kForm));
    if (!url.password().isEmpty() || holdsPassword(url.userName()))
        return fail(error, passwordRefusal());
    result.kind = QueueAddress::Kind::Postgresql;
    result.user = url.userName();
    result.host = url.host();
    if (result.user.isEmpty())
        return fail(error, QStringLiteral("The job queue address names no user (form %1).").arg(kForm));
    if (result.host.isEmpty())
        return fail(error, QStringLiteral("The job queue address names no host (form %1).").arg(kForm));
    QString path = url.path();
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty() || path.contains(QLatin1Char('/')))
        return fail(error, QStringLiteral("The job queue address must end in one database name (form %1).").arg(kForm));
    result.database = path;
    if (address)
        *address = result;
    return true;
}

} // namespace phv::queue
