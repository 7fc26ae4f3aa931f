/*
 * Keeps widgets under their object names and writes their texts from a language table in one pass,
 * so new texts need just another call of apply. It holds plain pointers, so the widgets must live
 * as long as apply may be called.
 */
#include "app/CaptionedControls.h"

#include "common/LanguageTable.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace phv::ui {

void CaptionedControls::add(QWidget* widget, Texts texts)
{
    // The name serves as the key from here on, so it must be set before. A later widget with the
    // same name replaces the earlier one.
    const QString key = widget->objectName();
    if (texts & Caption)
        m_captioned.insert(key, widget);
    if (texts & ToolTip)
        m_tipped.insert(key + QStringLiteral("_ToolTip"), widget);
}

void CaptionedControls::apply(const LanguageTable& language) const
{
    for (auto it = m_captioned.constBegin(); it != m_captioned.constEnd(); ++it) {
        const QString text = language.caption(it.key());
        if (auto* l = qobject_cast<QLabel*>(it.value()))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(it.value()))
            b->setText(mnemonicSafe(text));
        else if (auto* g = qobject_cast<QGroupBox*>(it.value()))
            g->setTitle(mnemonicSafe(text));
        else if (auto* e = qobject_cast<QLineEdit*>(it.value()))
            e->setText(text);
    }
    for (auto it = m_tipped.constBegin(); it != m_tipped.constEnd(); ++it)
        it.value()->setToolTip(language.caption(it.key()));
}

} // namespace phv::ui
