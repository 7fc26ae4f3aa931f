#pragma once
// Shared helpers of the window tests: a temporary program folder and a language context.

#include "app/core/AppContext.h"
#include "common/RecordJson.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace phv::test {

// Points PLACEHARVEST_HOME at a fresh temporary folder for the life of the object.
class TemporaryProgramFolder
{
public:
    TemporaryProgramFolder()
        : m_previous(qgetenv("PLACEHARVEST_HOME"))
        , m_hadPrevious(qEnvironmentVariableIsSet("PLACEHARVEST_HOME"))
    {
        qputenv("PLACEHARVEST_HOME", m_dir.path().toUtf8());
    }
    ~TemporaryProgramFolder()
    {
        if (m_hadPrevious)
            qputenv("PLACEHARVEST_HOME", m_previous);
        else
            qunsetenv("PLACEHARVEST_HOME");
    }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

// A context with the settings defaults and the named built-in language.
inline void prepareContext(AppContext& context, const QString& language)
{
    applyConfigDefaults(context.config);
    context.config.idiomaPrograma = language;
    context.language.seedControlTexts();
    context.language.load(language, QString());
}

} // namespace phv::test
