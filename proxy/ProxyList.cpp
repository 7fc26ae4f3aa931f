#include "proxy/ProxyList.h"

#include "common/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace phv::proxy {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;
} // namespace

QString proxyListFileName()
{
    return QStringLiteral("proxies.txt");
}

QString defaultProxyListPath()
{
    return inProgramFolder(proxyListFileName());
}

ProxyList parseProxyList(const QString& text, const QString& source)
{
    ProxyList list;
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QString error;
        const auto address = parseProxyAddress(line, &error);
        if (!address) {
            list.problems.append(
                QStringLiteral("%1 line %2: %3; the line is skipped").arg(source).arg(i + 1).arg(error));
            continue;
        }
        // The same user at the same proxy with another password is the same proxy: the list,
        // the queue and every message know a proxy by its masked form.
        const bool known = std::any_of(list.proxies.cbegin(), list.proxies.cend(), [&](const ProxyAddress& proxy) {
            return proxy.displayText() == address->displayText();
        });
        if (known) {
            list.problems.append(QStringLiteral("%1 line %2: %3 is already in the list; the line is skipped")
                                     .arg(source)
                                     .arg(i + 1)
                                     .arg(address->displayText()));
            continue;
        }
        list.proxies.append(*address);
    }
    return list;
}

ProxyList readProxyList(const QString& path)
{
    QFile file(path);
    const QString source = QFileInfo(path).fileName();
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        ProxyList list;
        list.fileFound = true;
        list.problems.append(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
        return list;
    }
    if (file.permissions() & kOthers)
        file.setPermissions(kOwnerOnly); // passwords: nobody else may read them
    ProxyList list = parseProxyList(QString::fromUtf8(file.readAll()), source);
    list.fileFound = true;
    return list;
}

bool writeProxyList(const QString& path, const QVector<ProxyAddress>& proxies, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Narrowed before a byte is written, so the passwords are never readable by others.
    file.setPermissions(kOwnerOnly);
    QByteArray data;
    for (const ProxyAddress& proxy : proxies)
        data += proxy.lineText().toUtf8() + '\n';
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!QFile::setPermissions(path, kOwnerOnly)) {
        if (error)
            *error = QStringLiteral("the file mode of %1 cannot be set to 0600").arg(path);
        return false;
    }
    return true;
}

} // namespace phv::proxy
