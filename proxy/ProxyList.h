#pragma once
// The user's proxy list: a text file, one proxy address a line (ProxyAddress.h); blank lines
// and lines starting with "#" are skipped. The program folder's list is "proxies.txt"; batch
// runs may name another with --proxies FILE. The file holds passwords, so it is written with
// mode 0600 and a list found readable by others is narrowed to 0600 when read.

#include "proxy/ProxyAddress.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace phv::proxy {

struct ProxyList
{
    QVector<ProxyAddress> proxies;
    // One text per line that could not be used, naming the file and the line number; the
    // other lines are used.
    QStringList problems;
    bool fileFound = false;
};

QString proxyListFileName(); // "proxies.txt"
QString defaultProxyListPath();

// Reads the list text; `source` names it in the problem texts ("proxies.txt").
ProxyList parseProxyList(const QString& text, const QString& source);
// A missing file is an empty list without problems.
ProxyList readProxyList(const QString& path);
// Replaces the file (temporary file + rename) with mode 0600.
bool writeProxyList(const QString& path, const QVector<ProxyAddress>& proxies, QString* error);

} // namespace phv::proxy
