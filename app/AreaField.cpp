#include "app/AreaField.h"

#include "common/MessageIds.h"
#include "core/AppContext.h"
#include "core/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace phv::ui {

AreaField::AreaField(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("Gadget_Configuracion_ContainerArea"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Gadget_Configuracion_EditArea"));
    m_edit->setPlaceholderText(QStringLiteral("S,W,N,E  |  LAT,LNG,KM  |  FILE.geojson"));
    m_open = new QPushButton(this);
    m_open->setObjectName(QStringLiteral("Gadget_Configuracion_ButtonAbrirArea"));
    layout->addWidget(m_label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, &AreaField::chooseFile);
    applyCaptions();
}

QString AreaField::text() const
{
    return m_edit->text().trimmed();
}

void AreaField::setText(const QString& text)
{
    m_edit->setText(text);
}

void AreaField::applyCaptions()
{
    m_label->setText(m_context.language.message(msg::AreaLabel));
    m_open->setText(m_context.language.message(msg::OpenAreaFile));
}

void AreaField::showProjectArea(const QString& projectFolder)
{
    // Written by a new run over an area (search/ViewSearches.h).
    QFile file(QDir(projectFolder).filePath(QStringLiteral("area.txt")));
    setText(!projectFolder.isEmpty() && file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                                                       : QString());
}

void AreaField::chooseFile()
{
    const QString path = m_context.dialogs->chooseFile({m_context.language.message(msg::OpenAreaFile), QString(),
                                                        QStringLiteral("GeoJSON (*.geojson *.json)"), false});
    if (!path.isEmpty())
        setText(path);
}

} // namespace phv::ui
