#pragma once
// The controls of a window whose texts come from the language table by object name: the
// caption under the name itself, the tool tip under the name followed by "_ToolTip".

#include "app/UiStyle.h"

#include <QHash>
#include <QString>
#include <QWidget>

class LanguageTable;

namespace phv::ui {

class CaptionedControls
{
public:
    enum Texts { Caption = 1, ToolTip = 2, CaptionAndToolTip = Caption | ToolTip };

    // A new W named `key` on `parent`, placed at the scaled geometry, with its texts registered.
    template <class W>
    W* create(QWidget* parent, const QString& key, int x, int y, int w, int h, Texts texts = CaptionAndToolTip)
    {
        auto* widget = new W(parent);
        widget->setObjectName(key);
        place(widget, x, y, w, h);
        add(widget, texts);
        return widget;
    }

    // Registers the texts of a control built elsewhere (it already carries its object name).
    void add(QWidget* widget, Texts texts = CaptionAndToolTip);

    // Sets every registered caption (label text, button text, group title or line text) and
    // tool tip from `language`.
    void apply(const LanguageTable& language) const;

private:
    QHash<QString, QWidget*> m_captioned;
    QHash<QString, QWidget*> m_tipped;
};

} // namespace phv::ui
