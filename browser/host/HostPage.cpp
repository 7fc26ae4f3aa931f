#include "browser/host/HostPage.h"

#include "browser/host/Environment.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>

namespace phv::browser {

HostPage::HostPage(QObject* parent, bool acceptLocalCertificates)
    : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent)
{
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    // The process's proxy asks for its user and password; a refused password is not given
    // again and again (the page then shows the proxy's refusal).
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                QString user;
                QString password;
                if (proxyCredentials(&user, &password)) {
                    authenticator->setUser(user);
                    authenticator->setPassword(password);
                }
            });
    // Tests serve HTTPS on 127.0.0.1 with a certificate made on the spot; only they may
    // pass it, and only for that address. Every other certificate error is refused.
    connect(this, &QWebEnginePage::certificateError, this,
            [acceptLocalCertificates](const QWebEngineCertificateError& error) {
                if (acceptLocalCertificates && error.url().host() == QLatin1String("127.0.0.1")) {
                    QWebEngineCertificateError accepted = error;
                    accepted.acceptCertificate();
                }
            });
}

} // namespace phv::browser
