#pragma once
// The page of a program-driven browser: no dialogs, no pop-up windows, no console noise, no
// permissions; answers the process proxy's request for its password.

#include <QWebEnginePage>

namespace phv::browser {

class HostPage : public QWebEnginePage
{
public:
    // acceptLocalCertificates: tests serve HTTPS on 127.0.0.1 with a certificate made on the spot.
    HostPage(QObject* parent, bool acceptLocalCertificates);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace phv::browser
