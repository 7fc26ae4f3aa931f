#pragma once
// The environment our programs run in under a test: their program folder `home`, quick waits,
// no message boxes and no screen.

#include <QProcessEnvironment>
#include <QString>

namespace phv_test {

inline QProcessEnvironment programEnvironment(const QString& home, double waitScale = 0.01)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLACEHARVEST_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PLACEHARVEST_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("PLACEHARVEST_WAIT_SCALE"), QString::number(waitScale));
    return env;
}

} // namespace phv_test
