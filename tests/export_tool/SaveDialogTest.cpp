// The export tool's save dialog with its plain choice, driven as a user would: the box is
// in the dialog, preset from the parameter, and what the user leaves it at is the answer.

#include "export_tool/SaveDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Once the dialog is up: tick or untick the choice, type the name and press Save.
void answerDialog(const QString& name, bool tick, bool* sawChoice, bool* preset)
{
    QTimer::singleShot(50, [=] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
        if (!dialog) {
            answerDialog(name, tick, sawChoice, preset);
            return;
        }
        auto* choice = dialog->findChild<QCheckBox*>(QStringLiteral("PlainExportChoice"));
        *sawChoice = choice && choice->isVisible();
        if (choice) {
            *preset = choice->isChecked();
            choice->setChecked(tick);
        }
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(name);
        // accept() is not public: press the dialog's own Save button.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            buttons->button(QDialogButtonBox::Save)->click();
    });
}

TEST(SaveDialog, OffersThePlainChoiceBesideTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        bool preset;
        bool tick;
    } cases[] = {{false, true}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        DialogExportUi ui;
        ui.offerPlainChoice(QStringLiteral("Plain text for spreadsheets"), c.preset);
        bool sawChoice = false;
        bool preset = !c.preset;
        answerDialog(dir.filePath("places.csv"), c.tick, &sawChoice, &preset);
        QString name;
        ASSERT_TRUE(ui.chooseFileName(QStringLiteral("Save"), dir.path(), QStringLiteral("CSV (*.csv)"), &name));
        EXPECT_EQ(name, dir.filePath("places.csv"));
        EXPECT_TRUE(sawChoice);
        EXPECT_EQ(preset, c.preset);
        EXPECT_EQ(ui.plainChoice(), c.tick);
    }
}

} // namespace
