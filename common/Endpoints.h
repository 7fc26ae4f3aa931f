#pragma once
// Addresses and markers left to this implementation, read from the optional
// "endpoints.json" of the program folder. Every member is optional; a missing, unreadable
// or wrongly typed member keeps its compiled-in default.

#include <QString>
#include <QStringList>

struct Endpoints
{
    QString mapSite;        // scheme + host put in front of "/maps?hl="
    QString consentHost;    // the three hosts whose consent cookies are cleared
    QString accountsHost;
    QString mainWebHost;
    QString updateServer;   // empty: update steps switched off
    QString updateMirror;
    QString updatePublicKey;
    QString newsUrl;
    QString newsUrlSpanish;
    QString faqUrl;
    QString makerSite;
    QString developerMarker;

    static Endpoints defaults();

    // Reads `path` over the defaults. Problems (unreadable file, invalid JSON, a member of
    // the wrong type) are appended to `problems` for the caller to trace.
    static Endpoints load(const QString& path, QStringList* problems = nullptr);
};
