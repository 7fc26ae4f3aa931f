#pragma once
// Shared helpers of the window tests: a temporary program folder and a language context.

#include "core/AppContext.h"
#include "common/RecordJson.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace phv::test {

// Points PLACEHARVEST_HOME at a fresh temporary folder for the life of the object.
using TemporaryProgramFolder = phv_test::TemporaryProgramHome;

// A context with the settings defaults and the named built-in language.
inline void prepareContext(AppContext& context, const QString& language)
{
    applyConfigDefaults(context.config);
    context.config.idiomaPrograma = language;
    context.language.seedControlTexts();
    context.language.load(language, QString());
}

} // namespace phv::test
