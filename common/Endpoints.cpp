#include "common/Endpoints.h"

#include <QFile>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

// The names are the JSON keys load looks up. A text member without a line here is not read from
// the file, so a new field needs one.
template <typename Visitor> void visitMembers(Endpoints& e, Visitor&& v)
{
    v("mapSite", e.mapSite);
    v("consentHost", e.consentHost);
    v("accountsHost", e.accountsHost);
    v("mainWebHost", e.mainWebHost);
    v("updateServer", e.updateServer);
    v("updateMirror", e.updateMirror);
    v("updatePublicKey", e.updatePublicKey);
    v("newsUrl", e.newsUrl);
    v("newsUrlSpanish", e.newsUrlSpanish);
    v("faqUrl", e.faqUrl);
    v("makerSite", e.makerSite);
    v("developerMarker", e.developerMarker);
}

template <typename Visitor> void visitListMembers(Endpoints& e, Visitor&& v)
{
    v("blockPaths", e.blockPaths);
    v("blockXPaths", e.blockXPaths);
    v("blockTexts", e.blockTexts);
    v("closedTexts", e.closedTexts);
}

} // namespace

Endpoints Endpoints::defaults()
{
    Endpoints e;
    e.mapSite = QStringLiteral("https://www.google.com");
    e.consentHost = QStringLiteral("consent.google.com");
    e.accountsHost = QStringLiteral("accounts.google.com");
    e.mainWebHost = QStringLiteral("www.google.com");
    // Update server, news and help pages belong to whoever distributes the program: off
    // (empty) until endpoints.json names them.
    e.developerMarker = QStringLiteral("phvdeveloper.flag");
    e.blockPaths = {QStringLiteral("/sorry/")};
    e.blockXPaths = {QStringLiteral("//form[@id='captcha-form']"),
                     QStringLiteral("//div[contains(@class,'g-recaptcha')]"),
                     QStringLiteral("//iframe[contains(@src,'recaptcha')]")};
    e.blockTexts = {QStringLiteral("unusual traffic from your computer network"),
                    QStringLiteral("tráfico inusual procedente de tu red")};
    e.closedTexts = {QStringLiteral("Permanently closed"), QStringLiteral("Temporarily closed"),
                     QStringLiteral("Cerrado permanentemente"), QStringLiteral("Cerrado temporalmente")};
    return e;
}

Endpoints Endpoints::load(const QString& path, QStringList* problems)
{
    Endpoints endpoints = defaults();
    auto report = [problems](const QString& text) {
        if (problems)
            problems->append(text);
    };
    QFile file(path);
    if (!file.exists())
        return endpoints;
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("endpoints.json: cannot be read (%1); built-in values used").arg(file.errorString()));
        return endpoints;
    }
    const QByteArray content = file.readAll();
    const nlohmann::json parsed =
        nlohmann::json::parse(content.constData(), content.constData() + content.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        report(QStringLiteral("endpoints.json: not a valid JSON object; built-in values used"));
        return endpoints;
    }
    visitMembers(endpoints, [&](const char* name, QString& field) {
        const auto it = parsed.find(name);
        if (it == parsed.end())
            return;
        if (it->is_string())
            field = QString::fromStdString(it->get<std::string>()).trimmed();
        else
            report(QStringLiteral("endpoints.json: member \"%1\" is not a text; built-in value used")
                       .arg(QLatin1String(name)));
    });
    visitListMembers(endpoints, [&](const char* name, QStringList& field) {
        const auto it = parsed.find(name);
        if (it == parsed.end())
            return;
        QStringList values;
        bool texts = it->is_string() || it->is_array();
        if (it->is_string())
            values.append(QString::fromStdString(it->get<std::string>()).trimmed());
        else if (it->is_array())
            for (const auto& item : *it) {
                if (!item.is_string()) {
                    texts = false;
                    break;
                }
                values.append(QString::fromStdString(item.get<std::string>()).trimmed());
            }
        if (!texts) {
            report(QStringLiteral("endpoints.json: member \"%1\" is not a text or a list of texts; built-in value used")
                       .arg(QLatin1String(name)));
            return;
        }
        values.removeAll(QString());
        field = values;
    });
    if (const auto it = parsed.find("resultCap"); it != parsed.end()) {
        bool ok = false;
        qint64 cap = 0;
        if (it->is_number_integer() || it->is_number_unsigned()) {
            cap = it->get<qint64>();
            ok = true;
        } else if (it->is_string()) {
            const QString digits = QString::fromStdString(it->get<std::string>()).trimmed();
            ok = !digits.isEmpty() && digits.size() <= 9 &&
                 std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            cap = digits.toLongLong();
        }
        if (ok && cap > 0 && cap <= 100000)
            endpoints.resultCap = int(cap);
        else
            report(
                QStringLiteral("endpoints.json: member \"resultCap\" is not a number of places; built-in value used"));
    }
    return endpoints;
}
