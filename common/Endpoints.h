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
    // How the map site's block answer is recognised besides an HTTP 429 status: address paths
    // of its robot check ("/sorry/"), elements of a robot-check page (XPaths) and texts of one.
    QStringList blockPaths;
    QStringList blockXPaths;
    QStringList blockTexts;
    // What a closed place's header says, in an element of its own under its name. A text may
    // start with "temporarily_closed:" or "permanently_closed:" to say which it means; a bare
    // text means temporarily closed when it holds "tempor", otherwise permanently closed.
    QStringList closedTexts;
    // The most places the site lists for one search ("resultCap": a JSON number or a text of
    // digits); a list that ends at it was cut by the site.
    int resultCap = 120;

    static Endpoints defaults();

    // Reads `path` over the defaults. Problems (unreadable file, invalid JSON, a member of
    // the wrong type) are appended to `problems` for the caller to trace. The block members
    // take an array of texts (or one text); an empty array switches that recogniser off.
    static Endpoints load(const QString& path, QStringList* problems = nullptr);
};
